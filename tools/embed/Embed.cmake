# Build-time embedding of files into C++ sources, through the harrowmint-embed tool.
# Functions are global once this file is included (tools/embed/CMakeLists.txt does).
# Call them in the directory of the target that compiles the generated source.
#
# hm_embed_assets(<out_var> OUTPUT <file.cpp>
#                 [NAMESPACE <ns>] [SYMBOL <name>] [HEADER <include>]
#                 ENTRIES <key> <file> <content_type> [<key> <file> <content_type>...])
#   Generates <file.cpp> (relative paths are below CMAKE_CURRENT_BINARY_DIR) defining
#   `const hm::fw::EmbeddedAssetTable <ns>::<name>`, each file as one raw Brotli stream
#   (quality 11, default window). NAMESPACE defaults to "hm", SYMBOL to "EMBEDDED_ASSETS",
#   HEADER to "framework/asset_provider.h" (so the target needs src/ as an include dir).
#   Sets <out_var> to the generated file's full path.
#
# hm_embed_texts(<out_var> OUTPUT <file.cpp> [NAMESPACE <ns>] [HEADER <include>]
#                TEXTS <symbol> <file> [<symbol> <file>...])
#   Generates <file.cpp> defining `extern const std::string_view <ns>::<symbol>` for each file,
#   its bytes unchanged (followed in memory by a NUL that the view does not include).
#   Sets <out_var> to the generated file's full path.
#
# hm_configure_start_page(<out_var>)
#   Writes shell/index.html with @HARROWMINT_WEB_ORIGIN@ replaced into
#   ${PROJECT_BINARY_DIR}/shell/index.html and sets <out_var> to that path.
#
# hm_embed_shell_assets(<out_var> [OUTPUT <file.cpp>] [NAMESPACE <ns>] [SYMBOL <name>])
#   The program's table: "/index.html" (configured start page), "/pill.html" and "/logo.png"
#   from shell/. OUTPUT defaults to "embedded_assets.cpp". Sets <out_var> to the generated file.

get_filename_component(_hm_shell_dir "${CMAKE_CURRENT_LIST_DIR}/../../shell" ABSOLUTE)
set(HM_EMBED_SHELL_DIR "${_hm_shell_dir}" CACHE INTERNAL "Folder of the embedded pages")

function(_hm_embed_output out_var path)
  if(NOT IS_ABSOLUTE "${path}")
    set(path "${CMAKE_CURRENT_BINARY_DIR}/${path}")
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

function(hm_embed_assets out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT;NAMESPACE;SYMBOL;HEADER" "ENTRIES")
  if(NOT ARG_OUTPUT OR NOT ARG_ENTRIES)
    message(FATAL_ERROR "hm_embed_assets: OUTPUT and ENTRIES are required")
  endif()
  list(LENGTH ARG_ENTRIES n)
  math(EXPR rest "${n} % 3")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "hm_embed_assets: ENTRIES takes <key> <file> <content_type> triples")
  endif()
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE hm)
  endif()
  if(NOT ARG_SYMBOL)
    set(ARG_SYMBOL EMBEDDED_ASSETS)
  endif()
  _hm_embed_output(output "${ARG_OUTPUT}")

  set(args --brotli -o "${output}" --symbol "${ARG_SYMBOL}")
  list(APPEND args --namespace "${ARG_NAMESPACE}")
  if(ARG_HEADER)
    list(APPEND args --header "${ARG_HEADER}")
  endif()
  set(inputs "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR f "${i} + 1")
    math(EXPR t "${i} + 2")
    list(GET ARG_ENTRIES ${i} key)
    list(GET ARG_ENTRIES ${f} file)
    list(GET ARG_ENTRIES ${t} type)
    get_filename_component(file "${file}" ABSOLUTE)
    # Keep "text/html; charset=utf-8" one argument.
    string(REPLACE ";" "\\;" type "${type}")
    list(APPEND args "${key}" "${file}" "${type}")
    list(APPEND inputs "${file}")
  endforeach()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND harrowmint-embed ${args}
    DEPENDS harrowmint-embed ${inputs}
    COMMENT "Embedding assets into ${ARG_OUTPUT}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(hm_embed_texts out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT;NAMESPACE;HEADER" "TEXTS")
  if(NOT ARG_OUTPUT OR NOT ARG_TEXTS)
    message(FATAL_ERROR "hm_embed_texts: OUTPUT and TEXTS are required")
  endif()
  list(LENGTH ARG_TEXTS n)
  math(EXPR rest "${n} % 2")
  if(NOT rest EQUAL 0)
    message(FATAL_ERROR "hm_embed_texts: TEXTS takes <symbol> <file> pairs")
  endif()
  _hm_embed_output(output "${ARG_OUTPUT}")

  set(args --text -o "${output}")
  if(ARG_NAMESPACE)
    list(APPEND args --namespace "${ARG_NAMESPACE}")
  endif()
  if(ARG_HEADER)
    list(APPEND args --header "${ARG_HEADER}")
  endif()
  set(inputs "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR f "${i} + 1")
    list(GET ARG_TEXTS ${i} symbol)
    list(GET ARG_TEXTS ${f} file)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND args "${symbol}" "${file}")
    list(APPEND inputs "${file}")
  endforeach()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND harrowmint-embed ${args}
    DEPENDS harrowmint-embed ${inputs}
    COMMENT "Embedding texts into ${ARG_OUTPUT}"
    VERBATIM)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(hm_configure_start_page out_var)
  set(output "${PROJECT_BINARY_DIR}/shell/index.html")
  # configure_file re-runs CMake when the page or the origin changes.
  configure_file("${HM_EMBED_SHELL_DIR}/index.html" "${output}" @ONLY NEWLINE_STYLE UNIX)
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(hm_embed_shell_assets out_var)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT;NAMESPACE;SYMBOL" "")
  if(NOT ARG_OUTPUT)
    set(ARG_OUTPUT embedded_assets.cpp)
  endif()
  set(extra "")
  if(ARG_NAMESPACE)
    list(APPEND extra NAMESPACE "${ARG_NAMESPACE}")
  endif()
  if(ARG_SYMBOL)
    list(APPEND extra SYMBOL "${ARG_SYMBOL}")
  endif()
  hm_configure_start_page(index_html)
  hm_embed_assets(output OUTPUT "${ARG_OUTPUT}" ${extra}
    ENTRIES
      /index.html "${index_html}" "text/html; charset=utf-8"
      /pill.html "${HM_EMBED_SHELL_DIR}/pill.html" "text/html; charset=utf-8"
      /logo.png "${HM_EMBED_SHELL_DIR}/logo.png" "image/png")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
