# The engine's reader: the hand-written scanner and parser and the sources
# around them. Included from cdb/; appends to CDB_READER_SOURCES and
# CDB_READER_INCLUDES, which the engine compiles.
set(CDB_READER_DIR ${CMAKE_CURRENT_LIST_DIR})

list(APPEND CDB_READER_SOURCES
  ${CDB_READER_DIR}/builder.cpp
  ${CDB_READER_DIR}/declare.cpp
  ${CDB_READER_DIR}/header_lines.cpp
  ${CDB_READER_DIR}/load.cpp
  ${CDB_READER_DIR}/messages.cpp
  ${CDB_READER_DIR}/parser.cpp
  ${CDB_READER_DIR}/passes.cpp
  ${CDB_READER_DIR}/reader.cpp
  ${CDB_READER_DIR}/scanner.cpp)
list(APPEND CDB_READER_INCLUDES ${CDB_READER_DIR})
