# The engine's reader: a bison parser generated in the build tree, fed by the
# hand-written scanner, and the sources around them. Included from cdb/;
# appends to CDB_READER_SOURCES and CDB_READER_INCLUDES, which the engine
# compiles, and names in CDB_READER_UNITY the sources it compiles as one unit.
find_package(BISON 3.0 REQUIRED)

set(CDB_READER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CDB_READER_GEN ${CMAKE_CURRENT_BINARY_DIR}/reader)
file(MAKE_DIRECTORY ${CDB_READER_GEN})

bison_target(cdb_grammar ${CDB_READER_DIR}/grammar.y ${CDB_READER_GEN}/grammar.cpp
  DEFINES_FILE ${CDB_READER_GEN}/grammar.hpp
  COMPILE_FLAGS "-Wall -Werror")

# The parser calls the scanner for every token: compiled as one unit, the
# call is inlined (5 % of a load's instructions, the parser's register
# spills around the call and the scanner's entry and exit). The parser's
# source comes first; the scanner's entry is marked inline for it.
set(CDB_READER_UNITY ${BISON_cdb_grammar_OUTPUTS} ${CDB_READER_DIR}/scanner.cpp)
set_source_files_properties(${CDB_READER_UNITY} PROPERTIES UNITY_GROUP cdb_reader_parse)

list(APPEND CDB_READER_SOURCES
  ${CDB_READER_UNITY}
  ${CDB_READER_DIR}/builder.cpp
  ${CDB_READER_DIR}/declare.cpp
  ${CDB_READER_DIR}/header_lines.cpp
  ${CDB_READER_DIR}/load.cpp
  ${CDB_READER_DIR}/messages.cpp
  ${CDB_READER_DIR}/passes.cpp
  ${CDB_READER_DIR}/reader.cpp)
list(APPEND CDB_READER_INCLUDES ${CDB_READER_DIR} ${CDB_READER_GEN})
