# The engine's reader: a bison parser generated in the build tree, fed by the
# hand-written scanner, and the sources around them. Included from cdb/;
# appends to CDB_READER_SOURCES and CDB_READER_INCLUDES, which the engine
# compiles.
find_package(BISON 3.0 REQUIRED)

set(CDB_READER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CDB_READER_GEN ${CMAKE_CURRENT_BINARY_DIR}/reader)
file(MAKE_DIRECTORY ${CDB_READER_GEN})

bison_target(cdb_grammar ${CDB_READER_DIR}/grammar.y ${CDB_READER_GEN}/grammar.cpp
  DEFINES_FILE ${CDB_READER_GEN}/grammar.hpp
  COMPILE_FLAGS "-Wall -Werror")

# Generated code is not ours to tidy: keep its warnings out of the build log.
set_source_files_properties(${BISON_cdb_grammar_OUTPUTS}
  PROPERTIES COMPILE_OPTIONS "-Wno-unused-function;-Wno-sign-compare;-Wno-unused-but-set-variable")

list(APPEND CDB_READER_SOURCES
  ${BISON_cdb_grammar_OUTPUTS}
  ${CDB_READER_DIR}/builder.cpp
  ${CDB_READER_DIR}/declare.cpp
  ${CDB_READER_DIR}/header_lines.cpp
  ${CDB_READER_DIR}/load.cpp
  ${CDB_READER_DIR}/messages.cpp
  ${CDB_READER_DIR}/passes.cpp
  ${CDB_READER_DIR}/reader.cpp
  ${CDB_READER_DIR}/scanner.cpp)
list(APPEND CDB_READER_INCLUDES ${CDB_READER_DIR} ${CDB_READER_GEN})
