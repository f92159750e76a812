# Profile-guided optimisation of a release build. A copy of the interpreter built
# with counters runs the bench kernels (the screensaver's frame among them); the
# counts then tell the compiler which paths are hot, which calls to inline and how
# to lay out the code. The profiled copy is rebuilt and run again on every build,
# so the counts always belong to the sources being compiled.
include(ExternalProject)
set(VEXA_PGO_DIR ${CMAKE_BINARY_DIR}/pgo)
set(VEXA_PGO_DATA ${VEXA_PGO_DIR}/data)
# The inner build runs as one step of the outer one and cannot share its job slots.
cmake_host_system_information(RESULT VEXA_PGO_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
ExternalProject_Add(vexa_pgo_profile
  PREFIX ${VEXA_PGO_DIR}
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${VEXA_PGO_DIR}/build
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVEXA_PGO=OFF -DVEXA_TESTS=OFF -DVEXA_SANITIZE=OFF -DVEXA_WERROR=OFF
             -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
             "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${VEXA_PGO_DATA} -fprofile-prefix-path=${VEXA_PGO_DIR}/build"
             "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS} -fprofile-generate"
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vexa_script --parallel ${VEXA_PGO_JOBS}
  INSTALL_COMMAND ${CMAKE_SOURCE_DIR}/tools/pgo_train.sh <BINARY_DIR>/vexa_script ${VEXA_PGO_DATA} ${CMAKE_SOURCE_DIR}/bench
  BUILD_ALWAYS ON
  # Its output goes to logs in pgo/, shown only when a step fails.
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_INSTALL ON
  LOG_OUTPUT_ON_FAILURE ON)

# Every part of the two programs is compiled with the counts; the code a kernel
# never reaches keeps its ordinary optimisation. Counts that do not fit a function
# (never expected, as both builds compile the same sources with the same flags)
# are passed over rather than failing the build.
foreach(target vexa_platform incw vexa_interp vexa_commands vexa_registration driftglow vexa_script)
  target_compile_options(${target} PRIVATE -fprofile-use=${VEXA_PGO_DATA} -fprofile-partial-training
                         -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile -Wno-coverage-mismatch)
  add_dependencies(${target} vexa_pgo_profile)
endforeach()
