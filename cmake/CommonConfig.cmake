# One interface target that carries the warning flags and language settings of every
# target in the project.
add_library(tallowmere_common INTERFACE)
target_compile_features(tallowmere_common INTERFACE cxx_std_20)
target_compile_options(tallowmere_common INTERFACE -Wall -Wextra)
target_include_directories(tallowmere_common INTERFACE ${PROJECT_SOURCE_DIR}/src)

# TALLOWMERE_SANITIZE: "address" (ASan + UBSan), "thread" (TSan) or empty.
set(TALLOWMERE_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or empty")
if(TALLOWMERE_SANITIZE STREQUAL "address")
    target_compile_options(tallowmere_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(tallowmere_common INTERFACE -fsanitize=address,undefined)
elseif(TALLOWMERE_SANITIZE STREQUAL "thread")
    target_compile_options(tallowmere_common INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(tallowmere_common INTERFACE -fsanitize=thread)
endif()
