# Builds small projects with the layers' own function (cmake/KelvoraLayer.cmake) and checks that the fence holds:
# a declared dependency compiles, and an include of a layer that was not declared, a subfolder's layer seen
# through its parent's, or a dependency declared after its user, stops the build.
#
# cmake -DLAYER_MODULE=<cmake/KelvoraLayer.cmake> -DWORK=<scratch folder> -DGENERATOR=<generator>
#       -DCXX=<compiler> -P fence_cases.cmake

foreach(required LAYER_MODULE WORK GENERATOR CXX)
    if(NOT ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

set(failures 0)
# expect(<what> <condition>...)
macro(expect what)
    if(${ARGN})
        message(STATUS "ok   ${what}")
    else()
        message(STATUS "FAIL ${what}")
        math(EXPR failures "${failures} + 1")
    endif()
endmacro()

function(write path text)
    file(WRITE ${path} "${text}\n")
endfunction()

# One project: `base` and `other` side by side, `top` over the folder top/ with `top_sub` over top/sub/, and one
# user layer per case, each including one header.
file(REMOVE_RECURSE ${WORK})
set(project ${WORK}/project)
write(${project}/src/base/Base.h "inline int base() { return 1; }")
write(${project}/src/other/Other.h "inline int other() { return 2; }")
write(${project}/src/top/Top.h "inline int top() { return 3; }")
write(${project}/src/top/sub/Sub.h "inline int sub() { return 4; }")
foreach(user declared undeclared sub_through_parent later_header)
    set(header_of_declared "base/Base.h")
    set(header_of_undeclared "other/Other.h")
    set(header_of_sub_through_parent "top/sub/Sub.h")
    set(header_of_later_header "base/Later.h")
    write(${project}/src/${user}/User.cpp "#include \"${header_of_${user}}\"\nint use() { return 0; }")
endforeach()
write(${project}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(Fence LANGUAGES CXX)
include(${LAYER_MODULE})
kelvora_layer(base base)
kelvora_layer(other other)
kelvora_layer(top top)
kelvora_layer(top_sub top/sub DEPS top)
kelvora_layer(declared declared DEPS base)
kelvora_layer(undeclared undeclared DEPS base)
kelvora_layer(sub_through_parent sub_through_parent DEPS top)
kelvora_layer(later_header later_header DEPS base)
]=])

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
            -DLAYER_MODULE=${LAYER_MODULE}
    RESULT_VARIABLE configured OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "The fence project does not configure:\n${log}")
endif()

function(build target result_var output_var)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${project}/build --target ${target}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

build(declared result output)
expect("a header of a declared layer compiles" result EQUAL 0)

foreach(user undeclared sub_through_parent later_header)
    build(${user} result output)
    string(FIND "${output}" "No such file" missing)
    expect("${user}: the include stops the build as a missing file" NOT result EQUAL 0 AND missing GREATER -1)
endforeach()

# A header that joins a folder after the first configure is seen by the layers over it at the next build.
write(${project}/src/base/Later.h "inline int later() { return 5; }")
build(later_header result output)
expect("a header added later is seen through the include root" result EQUAL 0)

# A layer that names one declared after it stops the configure.
set(order ${WORK}/order)
write(${order}/src/low/Low.h "inline int low() { return 1; }")
write(${order}/src/high/High.h "inline int high() { return 2; }")
write(${order}/CMakeLists.txt [=[
cmake_minimum_required(VERSION 3.25)
project(FenceOrder LANGUAGES CXX)
include(${LAYER_MODULE})
kelvora_layer(low low DEPS high)
kelvora_layer(high high)
]=])
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${order} -B ${order}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
            -DLAYER_MODULE=${LAYER_MODULE}
    RESULT_VARIABLE configured OUTPUT_VARIABLE log ERROR_VARIABLE log)
string(FIND "${log}" "not declared before it" named)
expect("a dependency declared after its user stops the configure" NOT configured EQUAL 0 AND named GREATER -1)

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} fence case(s) failed")
endif()
