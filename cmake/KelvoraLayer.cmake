# kelvora_layer: one folder by concern as a static library with declared dependencies, and the include root that
# fences it (see src/CMakeLists.txt for the rules). Kept in a file of its own so that the layering test builds a
# small project with the very same function.
#
# KELVORA_LAYER_SOURCES is the folder the layers' folders are named under (src/ by default) and
# KELVORA_LAYER_ROOTS the build folder that holds their include roots.

if(NOT DEFINED KELVORA_LAYER_SOURCES)
    set(KELVORA_LAYER_SOURCES ${CMAKE_SOURCE_DIR}/src)
endif()
if(NOT DEFINED KELVORA_LAYER_ROOTS)
    set(KELVORA_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)
endif()

# Fills <root>/<folder> with one link per header of src/<folder> itself, and nothing else. A link to the whole
# folder would also show its subfolders, which are layers of their own: a layer on `library` would then compile
# with a `library/series` header it never declared. Runs at every configure, and the globs that call it re-run
# configure when a file comes or goes, so the links follow the folder.
function(kelvora_layer_include_root root folder)
    set(fenced ${root}/${folder})
    # Build folders made before this fence hold a link to the whole folder here.
    if(IS_SYMLINK ${fenced})
        file(REMOVE ${fenced})
    endif()
    file(MAKE_DIRECTORY ${fenced})

    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${KELVORA_LAYER_SOURCES}/${folder}
        ${KELVORA_LAYER_SOURCES}/${folder}/*.h)
    file(GLOB present LIST_DIRECTORIES true RELATIVE ${fenced} ${fenced}/*)
    foreach(entry ${present})
        if(NOT entry IN_LIST headers)
            file(REMOVE_RECURSE ${fenced}/${entry})
        endif()
    endforeach()
    foreach(header ${headers})
        if(NOT IS_SYMLINK ${fenced}/${header})
            file(CREATE_LINK ${KELVORA_LAYER_SOURCES}/${folder}/${header} ${fenced}/${header} SYMBOLIC)
        endif()
    endforeach()
endfunction()

# kelvora_layer(<target> <folder under src/> [DEPS <layers>...] [LIBS <public libraries>...]
#               [PRIVATE_LIBS <libraries>...] [RESOURCES <files>...])
function(kelvora_layer target folder)
    cmake_parse_arguments(LAYER "" "" "DEPS;LIBS;PRIVATE_LIBS;RESOURCES" ${ARGN})
    # Lowest first: a layer may only name layers declared before it, so the order of the build file reads as the
    # order of the layers.
    foreach(dep ${LAYER_DEPS})
        if(NOT TARGET ${dep})
            message(FATAL_ERROR "Layer ${target} depends on ${dep}, which is not declared before it")
        endif()
    endforeach()

    file(GLOB layer_sources CONFIGURE_DEPENDS
        ${KELVORA_LAYER_SOURCES}/${folder}/*.cpp ${KELVORA_LAYER_SOURCES}/${folder}/*.h)
    add_library(${target} STATIC ${layer_sources} ${LAYER_RESOURCES})
    # A folder of headers alone still makes a (possibly empty) archive, so every layer links the same way.
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)

    set(root ${KELVORA_LAYER_ROOTS}/${target})
    kelvora_layer_include_root(${root} ${folder})
    target_include_directories(${target} PUBLIC ${root})

    target_link_libraries(${target} PUBLIC ${LAYER_DEPS} ${LAYER_LIBS})
    if(LAYER_PRIVATE_LIBS)
        target_link_libraries(${target} PRIVATE ${LAYER_PRIVATE_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY KELVORA_LAYERS ${target})
endfunction()
