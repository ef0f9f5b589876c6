# Platform build step: turns the Unicode character database's CaseFolding.txt
# (Debian package unicode-data) into the table of simple case foldings that
# fold.cpp compiles in: {code point, folded code point} pairs in code point
# order, the C (common) and S (simple) mappings.
# usage: cmake -DINPUT=CaseFolding.txt -DOUTPUT=casefold_table.inc -P casefold_table.cmake
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "${INPUT} is missing: install the Debian package unicode-data (scripts/setup does)")
endif()
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
file(STRINGS "${INPUT}" version LIMIT_COUNT 1 REGEX "^# CaseFolding-")
set(body "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+); [CS]; ([0-9A-F]+);" _ "${line}")
  string(APPEND body "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "${INPUT}: only ${count} case foldings found; is it the Unicode CaseFolding.txt?")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} (${version}) by casefold_table.cmake; not edited by hand.\n"
  "static const CaseFold kCaseFolds[] = {\n${body}};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
