# The SQLite engine: the pinned amalgamation that scripts/fetch-sqlite.sh puts
# into .cache/sqlite/, built as one C static library, the same in every tree.
#
# Compile-time options, chosen for the relational layer:
#   SQLITE_THREADSAFE=2           multi-thread mode: any number of threads, but one
#                                 connection is used by one thread at a time; the
#                                 provider gives each thread a connection of its own,
#                                 so the per-connection mutexes are not needed.
#   SQLITE_DEFAULT_MEMSTATUS=0    no global memory statistics (a process-wide mutex
#                                 on every allocation otherwise).
#   SQLITE_DEFAULT_WAL_SYNCHRONOUS=1
#                                 synchronous NORMAL in WAL mode, the layer's default.
#   SQLITE_DEFAULT_FOREIGN_KEYS=1 foreign keys on for every connection, as the
#                                 provider also asks for explicitly.
#   SQLITE_DQS=0                  a double-quoted name is an identifier only, never a
#                                 string literal: the layer quotes every name in double
#                                 quotes, so a misspelt name fails instead of matching text.
#   SQLITE_OMIT_LOAD_EXTENSION    no run-time extension loading.
#   SQLITE_OMIT_DEPRECATED        no deprecated interfaces.
#   SQLITE_USE_URI=0              file names are plain paths unless a connection asks
#                                 for URIs; the layer's connections do, for the
#                                 attached files only (named by URI to open one read-only).
#   HAVE_USLEEP=1 (POSIX)         a connection waiting for a lock retries after
#                                 milliseconds; without it the engine sleeps whole seconds.
#   HAVE_FDATASYNC=1 (POSIX)      a commit syncs the log's data and size alone; the file
#                                 system then needs no journal commit for the times of a
#                                 log rewritten in place, so a commit stops waiting on the
#                                 metadata of files appended beside it (the event log).
# Relied on and on by default in 3.50: the JSON functions (json_extract and the
# rest; SQLITE_OMIT_JSON stays undefined), the write-ahead log, VACUUM INTO,
# and the catalogue pragmas with their table-valued forms (pragma_table_info).
set(KOVA_SQLITE_DIR ${CMAKE_SOURCE_DIR}/.cache/sqlite)
if(NOT EXISTS ${KOVA_SQLITE_DIR}/sqlite3.c OR NOT EXISTS ${KOVA_SQLITE_DIR}/sqlite3.h)
  message(FATAL_ERROR "The SQLite amalgamation is missing from ${KOVA_SQLITE_DIR}: run scripts/setup.sh")
endif()

add_library(kova_sqlite STATIC ${KOVA_SQLITE_DIR}/sqlite3.c)
target_include_directories(kova_sqlite SYSTEM PUBLIC ${KOVA_SQLITE_DIR})
target_compile_definitions(kova_sqlite PRIVATE
  SQLITE_THREADSAFE=2
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_DEFAULT_WAL_SYNCHRONOUS=1
  SQLITE_DEFAULT_FOREIGN_KEYS=1
  SQLITE_DQS=0
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_OMIT_DEPRECATED
  SQLITE_USE_URI=0
  $<$<NOT:$<BOOL:${WIN32}>>:HAVE_USLEEP=1>
  $<$<NOT:$<BOOL:${WIN32}>>:HAVE_FDATASYNC=1>)
# Third-party code: its warnings are not ours to fix.
target_compile_options(kova_sqlite PRIVATE -w)
# The engine's page balancing indexes an array chosen by a conditional
# ((nNew>nOld ? apNew : apOld)[nOld-1], in bounds of both); the compiler's
# object-size check measures it against a smaller object and stops the run
# once a table's inner pages split unevenly.
if(KOVA_SANITIZE MATCHES "undefined")
  target_compile_options(kova_sqlite PRIVATE -fno-sanitize=object-size)
endif()
target_link_libraries(kova_sqlite PUBLIC Threads::Threads)
if(NOT WIN32)
  target_link_libraries(kova_sqlite PUBLIC m)
endif()
