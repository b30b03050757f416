# tactora_gtest_shards(<target> [SHARDS <n>]): runs a GoogleTest binary as a few ctest tests,
# each one shard of its tests (GoogleTest's own sharding), rather than one process per test: a
# process start costs more than most tests. ctest names the shards "<target>.shard-<i>-of-<n>";
# every test keeps its own name in the shard's output and in the JUnit file the shard writes to
# <build>/test-results/<target>.shard-<i>-of-<n>.xml. One test alone:
#   build/default/tests/tactora_tests --gtest_filter='Suite.Name'
set(TACTORA_TEST_SHARDS 8 CACHE STRING "How many ctest tests each GoogleTest binary is split into")

function(tactora_gtest_shards target)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  set(shards ${TACTORA_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${target}.shard-${number}-of-${shards})
    add_test(NAME ${test}
             COMMAND ${target} --gtest_output=xml:${CMAKE_BINARY_DIR}/test-results/${test}.xml)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
