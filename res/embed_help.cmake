# Writes OUTPUT, a C++ file that defines res::kHelpEnglish and
# res::kHelpFrench from the Markdown files ENGLISH and FRENCH.
# Usage: cmake -DENGLISH=... -DFRENCH=... -DOUTPUT=... -P embed_help.cmake
set(delimiter "foliara_help")
set(body "// Made from res/help/*.md by res/embed_help.cmake; edit those instead.\n")
string(APPEND body "#include \"res/help.h\"\n\nnamespace res {\n\n")
foreach(pair "kHelpEnglish;${ENGLISH}" "kHelpFrench;${FRENCH}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw string's end \")${delimiter}\"")
  endif()
  string(APPEND body "const std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n\n")
endforeach()
string(APPEND body "}  // namespace res\n")
file(WRITE "${OUTPUT}" "${body}")
