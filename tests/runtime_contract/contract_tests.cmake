# add_contract_tests(<exe-name> <backend-target> [<set-up source>]): the runtime contract tests
# built against one backend. The backend's set-up source (default: backend_<name>.cpp beside
# this file, <name> being what follows "runtime_contract_") defines contractBackendSetUp and
# contractBackendTearDown.
set(TACTORA_CONTRACT_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_contract_tests exe backend)
  if(ARGC GREATER 2)
    set(setup ${ARGV2})
  else()
    string(REPLACE "runtime_contract_" "" name ${exe})
    set(setup ${TACTORA_CONTRACT_TEST_DIR}/backend_${name}.cpp)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${TACTORA_CONTRACT_TEST_DIR}/*_test.cpp)
  add_executable(${exe} ${tests} ${setup})
  target_include_directories(${exe} PRIVATE ${TACTORA_CONTRACT_TEST_DIR}
                                            ${PROJECT_SOURCE_DIR}/platform)
  target_link_libraries(${exe} PRIVATE ${backend} GTest::gtest GTest::gtest_main)
  tactora_warnings(${exe})
  # One name per backend: the same tests run once for each. They are quick: two shards.
  tactora_gtest_shards(${exe} SHARDS 2)
endfunction()
