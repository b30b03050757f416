# Writes a C++ file holding the page's files as byte arrays, with their paths and types: the
# page is part of the program, and nothing is read from disk when it is served.
function(tactora_embed_assets out folder)
  file(GLOB names RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*)
  list(SORT names)
  set(arrays "")
  set(rows "")
  set(i 0)
  foreach(name IN LISTS names)
    # Editing a file of the page re-runs the configure step, which embeds it afresh.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder}/${name})
    file(READ ${folder}/${name} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    get_filename_component(ext ${name} LAST_EXT)
    if(ext STREQUAL ".html")
      set(type "text/html; charset=utf-8")
    elseif(ext STREQUAL ".css")
      set(type "text/css; charset=utf-8")
    elseif(ext STREQUAL ".js")
      set(type "text/javascript; charset=utf-8")
    elseif(ext STREQUAL ".svg")
      set(type "image/svg+xml")
    else()
      message(FATAL_ERROR "serve page: no content type for ${name}")
    endif()
    string(APPEND arrays "const char kAsset${i}[] = {${bytes}};\n")
    string(APPEND rows "    {\"/${name}\", \"${type}\", {kAsset${i}, ${size}}},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated from cli/serve/page/ by cli/serve/assets.cmake.
#include \"cli/serve/assets.h\"

namespace serve {
namespace {
${arrays}
const Asset kAssets[] = {
${rows}};
}  // namespace

const Asset* findAsset(std::string_view path) {
  if (path == \"/\") path = \"/index.html\";
  for (const Asset& a : kAssets)
    if (a.path == path) return &a;
  return nullptr;
}

}  // namespace serve
" @ONLY)
endfunction()
