# Header-only libraries from Debian's packages, for native and cross builds alike.
#
# lexmora_use_host_headers(target ENTRY...) lets target include the named entries of
# /usr/include (folders such as CLI, or single headers). A native build finds them there
# anyway. A cross build must never search /usr/include itself, or the host's C library
# headers would win over the target's; it gets a folder of links to the named entries
# only. The headers must need nothing but the standard library.
function(lexmora_use_host_headers target)
  foreach(entry IN LISTS ARGN)
    if(NOT EXISTS /usr/include/${entry})
      message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/bootstrap")
    endif()
  endforeach()
  if(NOT CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${folder})
  foreach(entry IN LISTS ARGN)
    file(CREATE_LINK /usr/include/${entry} ${folder}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} SYSTEM PRIVATE ${folder})
endfunction()
