# Run after the program's link (cmake -DNM=... -DPROGRAM=... -P): fails when the linked program holds
# the exception machinery, which app/lean_runtime.cpp keeps out. It comes back when the library's
# containers reach a throwing hook of the library's own that the file does not define, as after a
# toolchain upgrade that renamed or added one.
execute_process(COMMAND ${NM} ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^\n]*(__cxa_throw|_Unwind_RaiseException|__gxx_personality)[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "${PROGRAM} links the exception machinery:\n${lines}\n"
    "The library throws through a hook that app/lean_runtime.cpp does not define (see the linker map "
    "for what calls it) - define it there, or keep the caller from the library's throwing container.")
endif()
