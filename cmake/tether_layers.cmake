# Layers of the program, each a library that sees only its own headers and those of the layers it
# links. A layer's headers are offered through a folder of links in the build tree holding exactly
# those headers (named as the sources name them, "probe/probe_core.h"), so an include of a header from
# a layer above, or from a layer not linked, finds no file and the build fails.
#
#   tether_layer(NAME SOURCES a.cpp ... [HEADERS x.h ...] [LINKS lower layers and system libraries]
#                [PRIVATE_LINKS layers whose headers this one uses but does not hand on])
# A source's header beside it (a.h for a.cpp) is offered with it; HEADERS adds header-only files.
function(tether_layer name)
  cmake_parse_arguments(LAYER "" "" "SOURCES;HEADERS;LINKS;PRIVATE_LINKS" ${ARGN})
  set(view ${CMAKE_BINARY_DIR}/layers/${name})
  set(headers ${LAYER_HEADERS})
  foreach(source ${LAYER_SOURCES})
    string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  file(REMOVE_RECURSE ${view})
  foreach(header ${headers})
    get_filename_component(folder ${view}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC)
  endforeach()
  if(LAYER_SOURCES)
    add_library(${name} STATIC ${LAYER_SOURCES})
    target_include_directories(${name} PUBLIC ${view})
    target_compile_definitions(${name} PUBLIC ${TETHER_DEFINES})
    target_compile_options(${name} PRIVATE ${TETHER_WARNINGS} ${TETHER_LEAN})
    # The program (TETHER_WHOLE_PROGRAM) is linked as one whole from the objects' compiler form;
    # any other program links their code as it is, without the linker's plug-in, which would
    # otherwise take both forms and find each inline function defined twice.
    target_link_options(${name} INTERFACE
      $<IF:$<BOOL:$<TARGET_PROPERTY:TETHER_WHOLE_PROGRAM>>,${TETHER_WHOLE_PROGRAM_LINK},-fno-use-linker-plugin>)
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS} PRIVATE ${LAYER_PRIVATE_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_compile_definitions(${name} INTERFACE ${TETHER_DEFINES})
    target_link_libraries(${name} INTERFACE ${LAYER_LINKS})
  endif()
endfunction()
