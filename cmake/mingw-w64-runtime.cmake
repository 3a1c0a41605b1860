# The MinGW-w64 run time that Qt's DLLs import, where the compiler itself finds it:
# lexmora_mingw_runtime(FILES NOT_FOUND) sets FILES to the DLLs' real paths, or NOT_FOUND
# to the first that the compiler knows nothing of.
function(lexmora_mingw_runtime files notFound)
  set(paths "")
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      set(${notFound} ${dll} PARENT_SCOPE)
      return()
    endif()
    file(REAL_PATH "${found}" found)
    list(APPEND paths ${found})
  endforeach()
  set(${files} ${paths} PARENT_SCOPE)
  set(${notFound} "" PARENT_SCOPE)
endfunction()
