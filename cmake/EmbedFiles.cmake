# Script mode: writes a C++ source that carries files as byte arrays, each behind a function
# `std::span<const std::uint8_t> NAME()` in namespace NAMESPACE.
#   cmake -DOUTPUT=out.cpp -DHEADER=dir/name.h -DNAMESPACE=a::b -DENTRIES="Name=file|Name2=file2"
#         -P EmbedFiles.cmake
string(REPLACE "|" ";" entries "${ENTRIES}")
set(body "")
set(index 0)
foreach(entry IN LISTS entries)
    string(REGEX MATCH "^([A-Za-z0-9_]+)=(.*)$" _ "${entry}")
    set(name "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    file(READ "${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
           bytes "${bytes}")
    string(APPEND body "namespace {\nconst std::uint8_t kData${index}[] = {\n    ${bytes}\n};\n}\n")
    string(APPEND body "std::span<const std::uint8_t> ${name}() { return kData${index}; }\n\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
     "// Generated from the files named in the build; do not edit.\n"
     "#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\n${body}}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
