# What a Windows user downloads: a portable ZIP and an installer (NSIS), made by cpack from
# one flat folder, laid out as the program expects it wherever it is unpacked:
#
#   lexmora.exe, lexmora-cli.exe, batchvorl_g.cfg   the programs and the batch template
#   batchvorl_g_utf8.cfg                            the template for current UTF-8 releases
#   Qt6Core/Gui/Widgets.dll, libstdc++-6.dll, ...   Qt and the MinGW run time, beside the
#                                                   programs, where Windows looks first
#   platforms/qwindows.dll, styles/...              Qt's plugins, in the folders Qt looks
#                                                   for beside the program
#   translations/qtbase_de.qm                       Qt's own texts in German (main.cpp)
#   LIESMICH.txt, README.txt, LICENSES/             what it is, and the licences of all it holds
#
# The same Qt files are copied, stripped, into the build's bin/ as well, so that the
# build's lexmora.exe runs as the packaged one does.
#
# Made for the cross build with MinGW-w64 on Debian (scripts/test-windows,
# scripts/package-windows): the run-time DLLs come from the cross compiler, the licence
# texts from Debian's documentation of the packages they were built from. Where
# something is missing (no Qt, another compiler, no Debian), no packages are set up and
# configure says why.

set(windowsPackageSource ${CMAKE_CURRENT_LIST_DIR})
set(packageStage ${CMAKE_BINARY_DIR}/package)

# The reason packages cannot be made here, empty when they can.
set(missing "")
if(LEXMORA_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)  # its targets, here as in app/
endif()
if(NOT LEXMORA_BUILD_GUI)
  set(missing "the window is not built (no Qt for Windows)")
elseif(NOT EXISTS ${QT6_INSTALL_PREFIX}/.lexmora-qt-complete)
  # The licence texts and readmes describe Debian's qt6-base, as scripts/windows-qt builds it.
  set(missing "Qt in ${QT6_INSTALL_PREFIX} was not built by scripts/windows-qt")
elseif(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(missing "the run time of ${CMAKE_CXX_COMPILER_ID} is not known here, only MinGW-w64's")
elseif(NOT CMAKE_STRIP)
  set(missing "no strip program for Windows files")
endif()

# The MinGW-w64 run time that Qt's DLLs import.
set(mingwRuntime "")
if(NOT missing)
  lexmora_mingw_runtime(mingwRuntime notFound)
  if(notFound)
    set(missing "the compiler knows no ${notFound}")
  endif()
endif()

# Qt's German texts: Qt's own translations where it has them, else Debian's
# qt6-translations-l10n (architecture-independent, the same Qt version).
if(NOT missing)
  find_file(LEXMORA_QT_GERMAN qtbase_de.qm
    PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}" /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT LEXMORA_QT_GERMAN)
    set(missing "no qtbase_de.qm (Debian: qt6-translations-l10n)")
  endif()
endif()

# Licence texts, by what they cover (Debian's records of the sources the shipped files
# were built from; the full GPL and LGPL texts from base-files):
#   Qt.txt               Qt6Core/Gui/Widgets.dll, the plugins, and what Qt bundles in them
#                        (FreeType, HarfBuzz, PCRE2, libpng, zlib, ...): LGPL-3 for Qt
#   Qt-translations.txt  qtbase_de.qm: GPL-3 with the Qt exception
#   GCC-runtime.txt      libstdc++-6.dll, libgcc_s_seh-1.dll and their parts linked into
#                        the programs: GPL-3 with the GCC Runtime Library Exception 3.1
#   MinGW-w64.txt        libwinpthread-1.dll and the MinGW-w64 start-up code in the
#                        programs: ZPL-2.1, MIT-style and public domain
#   Lexmora.txt          the programs themselves: MIT, as their About page says
set(licenceSources
  Lexmora.txt ${PROJECT_SOURCE_DIR}/LICENSE
  Qt.txt /usr/share/doc/libqt6core6/copyright
  Qt-translations.txt /usr/share/doc/qt6-translations-l10n/copyright
  MinGW-w64.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright
  LGPL-3.txt /usr/share/common-licenses/LGPL-3
  GPL-3.txt /usr/share/common-licenses/GPL-3)
set(gccCopyright /usr/share/doc/gcc-mingw-w64-base/copyright)
if(NOT missing)
  foreach(file IN LISTS licenceSources ITEMS ${gccCopyright})
    if(IS_ABSOLUTE ${file} AND NOT EXISTS ${file})
      set(missing "no licence text ${file}")
      break()
    endif()
  endforeach()
endif()

if(missing)
  message(STATUS "Windows packages: not set up, as ${missing}")
  return()
endif()
message(STATUS "Windows packages: ZIP and NSIS (cpack in ${CMAKE_BINARY_DIR})")

# Text files as Windows editors before Windows 10 show them: with CR LF, and our own
# (UTF-8) with a byte order mark, without which they would be read as ANSI.
function(lexmora_windows_text content destination)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${destination} "${content}")
endfunction()

file(REMOVE_RECURSE ${packageStage})
string(ASCII 239 187 191 utf8Mark)
foreach(text LIESMICH.txt README.txt)
  file(READ ${windowsPackageSource}/${text} content)
  string(CONFIGURE "${content}" content @ONLY)
  lexmora_windows_text("${utf8Mark}${content}" ${packageStage}/${text})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windowsPackageSource}/${text})
endforeach()
while(licenceSources)
  list(POP_FRONT licenceSources name source)
  file(READ ${source} content)
  lexmora_windows_text("${content}" ${packageStage}/LICENSES/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endwhile()

# Of GCC's licence record only what covers the two DLLs: the exception's own text, which
# begins with its title and ends with its section 2.
file(READ ${gccCopyright} content)
string(FIND "${content}" "GCC RUNTIME LIBRARY EXCEPTION" begin)
set(lastSentence "requirements of the license of GCC.")
string(FIND "${content}" "${lastSentence}" end)
if(begin LESS 0 OR end LESS begin)
  message(FATAL_ERROR "${gccCopyright} no longer holds the GCC Runtime Library Exception as expected")
endif()
string(LENGTH "${lastSentence}" length)
math(EXPR length "${end} + ${length} - ${begin}")
string(SUBSTRING "${content}" ${begin} ${length} exception)
# Debian's MinGW-w64 GCC calls itself 12.0.0 whatever its release: the package's version
# says which sources it was built from.
execute_process(COMMAND dpkg-query -W "-f=\${Version}" gcc-mingw-w64-base
                OUTPUT_VARIABLE gccPackage ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
lexmora_windows_text("\
libstdc++-6.dll and libgcc_s_seh-1.dll, and the parts of the C++ and GCC run-time
libraries linked into lexmora.exe and lexmora-cli.exe, come from GCC as Debian's
gcc-mingw-w64 package ${gccPackage} builds it.

Copyright (C) Free Software Foundation, Inc.

These libraries are free software: you can redistribute them and/or modify them under
the terms of the GNU General Public License as published by the Free Software
Foundation, either version 3 of the License, or (at your option) any later version
(GPL-3.txt), with the GCC Runtime Library Exception, version 3.1, which follows.

${exception}
" ${packageStage}/LICENSES/GCC-runtime.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${gccCopyright})

# Qt and the MinGW run time into bin/, stripped: unstripped they are about 66 MB.
# lexmora_stage_stripped(file folder): folder is "." or a plugin folder ("platforms").
set(runtimeFiles "")
function(lexmora_stage_stripped source folder)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/bin/${folder}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/${folder}
    COMMAND ${CMAKE_STRIP} --strip-all -o ${output} ${source}
    DEPENDS ${source}
    COMMENT "Copying ${folder}/${name} into bin, stripped")
  install(FILES ${output} DESTINATION ${folder})
  set(runtimeFiles ${runtimeFiles} ${output} PARENT_SCOPE)
endfunction()
foreach(qt Qt6::Core=. Qt6::Gui=. Qt6::Widgets=. Qt6::QWindowsIntegrationPlugin=platforms
           Qt6::QWindowsVistaStylePlugin=styles)
  string(REPLACE "=" ";" qt ${qt})
  list(POP_FRONT qt target folder)
  get_target_property(location ${target} LOCATION)
  lexmora_stage_stripped(${location} ${folder})
endforeach()
foreach(dll IN LISTS mingwRuntime)
  lexmora_stage_stripped(${dll} .)
endforeach()
set(germanQt ${CMAKE_BINARY_DIR}/bin/translations/qtbase_de.qm)
add_custom_command(OUTPUT ${germanQt}
  COMMAND ${CMAKE_COMMAND} -E copy ${LEXMORA_QT_GERMAN} ${germanQt}
  DEPENDS ${LEXMORA_QT_GERMAN}
  COMMENT "Copying qtbase_de.qm into bin/translations")
add_custom_target(windows-runtime ALL DEPENDS ${runtimeFiles} ${germanQt})
add_dependencies(lexmora windows-runtime)

# The programs, stripped by cpack (CPACK_STRIP_FILES). The template is the one for a
# real TreeTagger installation with Perl; the build's bin/ holds the demo's instead,
# which calls the demo tokenizer as a program, as there is no Perl for Windows here.
install(TARGETS lexmora lexmora-cli RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/demo/templates/batchvorl_g.cfg DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/demo/templates/batchvorl_g_utf8.cfg DESTINATION .)  # current UTF-8 releases
install(FILES ${germanQt} DESTINATION translations)
install(FILES ${packageStage}/LIESMICH.txt ${packageStage}/README.txt DESTINATION .)
install(DIRECTORY ${packageStage}/LICENSES DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME lexmora)
set(CPACK_PACKAGE_VENDOR Lexmora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tags German text corpora with TreeTagger and recombines the tagged lists")
set(CPACK_PACKAGE_FILE_NAME lexmora-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CHECKSUM SHA256)  # lexmora-VERSION-win64.zip.sha256 ..., for the download page
# The installer: our own template (this folder's NSIS.template.in), as CPack's own asks
# for administrator rights whatever is chosen. Ours installs for the current user by
# default, into %LOCALAPPDATA%\Programs\Lexmora without administrator rights, or for all
# users into Program Files ("/AllUsers" or the choice on its first page, as an
# administrator).
set(CPACK_MODULE_PATH ${windowsPackageSource})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Lexmora)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Lexmora)
set(CPACK_NSIS_PACKAGE_NAME "Lexmora ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME Lexmora)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
include(CPack)
