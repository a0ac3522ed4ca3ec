#pragma once
// Root of every exception the system raises, in place of the class library's
// exception class: a message text and the class name that dialogs, log blocks
// and crash reports print.
#include <exception>
#include <string>
#include <typeinfo>

namespace Kova {

// The unqualified class name of a dynamic type ("Kova::TKovaObject" -> "TKovaObject").
std::string ClassNameOf(const std::type_info& type);

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  // The class name as the system reports it; derived classes need not override.
  virtual std::string ClassName() const { return ClassNameOf(typeid(*this)); }
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// Raised for failed assertions (the class library's assertion exception).
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// Stands for a raised value that is no std::exception (a `throw 42`), so that
// it can travel the road of every other failure.
class EUnknownException : public Exception {
public:
  EUnknownException() : Exception("Unknown exception: the raised value is not an exception object") {}
};

// Inside a catch handler: the exception being handled, or, when it is no
// std::exception, a shared EUnknownException. Valid until that handler ends.
const std::exception& CurrentException();

// Class name and message of any caught exception, ours or the standard library's.
std::string ExceptionClassName(const std::exception& e);
std::string ExceptionMessage(const std::exception& e);

#ifdef _WIN32
// The system's text for a Win32 error code, as the class library words it
// ("System Error.  Code: %d." when the system has none).
std::string SystemErrorMessage(unsigned long AError);
#endif

}  // namespace Kova
