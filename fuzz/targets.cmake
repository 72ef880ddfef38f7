# The fuzz targets and the libraries each one links. Read by the libFuzzer build (fuzz/CMakeLists.txt)
# and by the test suite, which replays every target's corpus (tests/fuzz/CMakeLists.txt).
#   fuzz/fuzz_<name>.cpp     the target
#   fuzz/corpus/<name>/      its corpus, replayed by the test suite
#   fuzz/dict/<name>.dict    its dictionary, when it has one
set(VORREL_FUZZ_TARGETS mailmessage template scratchtree settings registry titleorder nativeframes search)

set(VORREL_FUZZ_LIBS_mailmessage vorrel_mailtext Qt6::Gui)
set(VORREL_FUZZ_LIBS_template vorrel_appcore)
set(VORREL_FUZZ_LIBS_scratchtree vorrel_appcore)
set(VORREL_FUZZ_LIBS_settings vorrel_appcore)
set(VORREL_FUZZ_LIBS_registry vorrel_automation)
set(VORREL_FUZZ_LIBS_titleorder vorrel_appcore)
set(VORREL_FUZZ_LIBS_nativeframes vorrel_mailhost)
set(VORREL_FUZZ_LIBS_search vorrel_appcore)

# The project's libraries those link, which the libFuzzer build instruments too.
set(VORREL_FUZZ_INSTRUMENTED vorrel_mailtext vorrel_appcore vorrel_records vorrel_engine vorrel_os vorrel_treemodel
    vorrel_automation vorrel_mailhost)

# Adds the target's source and libraries to an executable already declared.
function(vorrel_fuzz_sources exe name)
    target_sources(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
    target_link_libraries(${exe} PRIVATE ${VORREL_FUZZ_LIBS_${name}})
endfunction()
