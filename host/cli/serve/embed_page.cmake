# Turns the page's files into one C++ source, run at build time by
# `cmake -P`: -DPAGE_DIR=folder -DFILES="a;b" -DOUTPUT=file.cpp. Each file
# becomes an array of its bytes, listed with its name and content type, so
# that the binary serves the page without reading anything from disk.
cmake_minimum_required(VERSION 3.20)

set(body "")
set(table "")
set(n 0)
foreach(name IN LISTS FILES)
  file(READ "${PAGE_DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # An empty file still needs one element; its size stays 0.
  if(size EQUAL 0)
    set(bytes "0")
  endif()
  if(name MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(name MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(name MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(name MATCHES "\\.svg$")
    set(type "image/svg+xml")
  elseif(name MATCHES "\\.png$")
    set(type "image/png")
  elseif(name MATCHES "\\.json$")
    set(type "application/json")
  elseif(name MATCHES "\\.ico$")
    set(type "image/x-icon")
  elseif(name MATCHES "\\.txt$")
    set(type "text/plain; charset=utf-8")
  else()
    message(FATAL_ERROR "page file ${name}: no content type for its extension")
  endif()
  string(APPEND body "const unsigned char kFile${n}[] = {${bytes}};\n")
  string(APPEND table "    {\"/${name}\", \"${type}\", {reinterpret_cast<const char*>(kFile${n}), ${size}}},\n")
  math(EXPR n "${n} + 1")
endforeach()

set(source "// Generated from host/cli/serve/page by embed_page.cmake; not to be edited.
#include \"page_files.h\"

namespace zuved::cli::serve {

namespace {

${body}
const PageFile kFiles[] = {
${table}};

}  // namespace

std::span<const PageFile> pageFiles() { return kFiles; }

}  // namespace zuved::cli::serve
")
# Written only when it changed, so that an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${source}")
