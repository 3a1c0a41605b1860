# The Debian packages, made by `cpack -G DEB` in the build folder:
#
#   lexmora-cli   bin/lexmora-cli, the batch templates, its man page and copyright. The
#                 templates are configuration files in /etc/lexmora (conffiles: dpkg
#                 keeps a user's edits across upgrades), with the shipped ones in
#                 share/lexmora too. Needs Perl (the tokenizer) and the C++ run time, never Qt:
#                 it is what goes on machines without a display, such as cluster nodes.
#   lexmora       bin/lexmora, the window, its man page, copyright, and the desktop
#                 file and icons that put it in the desktop's menu. Needs Qt, and
#                 lexmora-cli of the same version for the template they share.
#
# Neither holds a tagger: TreeTagger is the user's to install and to name
# (--tagger PATH, or `lexmora-cli settings set-tagger PATH`).
#
# The man pages are made at build time: lexmora-cli's by help2man from the program's own
# help, each command's --help a section of its own (help-sections.sh), so that the page
# says what the program says. help2man runs the program in the locale it is given and
# reads its output in that locale's encoding, by default C, where every "µ" of the help
# became "??": the help is UTF-8, so it runs in C.UTF-8 (glibc has it built in). The
# window, which prints no help, gets a short page of ours (lexmora.1.in). Without
# help2man the packages have no page for lexmora-cli and configure warns.

include(GNUInstallDirs)
set(LEXMORA_CLI_SUMMARY "Tags German text corpora with TreeTagger, from the command line")
set(debianSource ${CMAKE_CURRENT_LIST_DIR})
set(debianFolder ${CMAKE_BINARY_DIR}/debian)  # the man pages and changelog, made
file(MAKE_DIRECTORY ${debianFolder})

find_program(LEXMORA_HELP2MAN help2man)
find_program(LEXMORA_GZIP gzip)
set(manPages "")
if(LEXMORA_HELP2MAN AND LEXMORA_GZIP)
  add_custom_command(OUTPUT ${debianFolder}/lexmora-cli.1.gz
    COMMAND sh ${debianSource}/help-sections.sh $<TARGET_FILE:lexmora-cli> ${debianFolder}/lexmora-cli.h2m
    COMMAND ${LEXMORA_HELP2MAN} --no-info --section=1 --locale=C.UTF-8 "--name=tag German text corpora with TreeTagger, from the command line"
            --include=${debianFolder}/lexmora-cli.h2m --output=${debianFolder}/lexmora-cli.1 $<TARGET_FILE:lexmora-cli>
    COMMAND ${LEXMORA_GZIP} -9nf ${debianFolder}/lexmora-cli.1
    DEPENDS lexmora-cli ${debianSource}/help-sections.sh ${debianSource}/lexmora-cli.h2m
    COMMENT "Man page of lexmora-cli, from its help"
    VERBATIM)
  list(APPEND manPages ${debianFolder}/lexmora-cli.1.gz)
else()
  message(WARNING "No help2man or gzip (Debian: help2man): the packages will have no man page for lexmora-cli")
endif()
if(LEXMORA_BUILD_GUI AND LEXMORA_GZIP)
  configure_file(${debianSource}/lexmora.1.in ${debianFolder}/lexmora.1 @ONLY)
  add_custom_command(OUTPUT ${debianFolder}/lexmora.1.gz
    COMMAND ${LEXMORA_GZIP} -9nkf ${debianFolder}/lexmora.1
    DEPENDS ${debianFolder}/lexmora.1
    COMMENT "Man page of lexmora"
    VERBATIM)
  list(APPEND manPages ${debianFolder}/lexmora.1.gz)
endif()
# The changelog Debian wants of every package: this version's entry, dated when
# configured (or at SOURCE_DATE_EPOCH, for a build that is to give the same bytes).
set(LEXMORA_MAINTAINER "Lexmora developers <lexmora@localhost>")
string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${debianSource}/changelog.in ${debianFolder}/changelog @ONLY)
set(changelog "")
if(LEXMORA_GZIP)
  add_custom_command(OUTPUT ${debianFolder}/changelog.gz
    COMMAND ${LEXMORA_GZIP} -9nkf ${debianFolder}/changelog
    DEPENDS ${debianFolder}/changelog
    VERBATIM)
  set(changelog ${debianFolder}/changelog.gz)
endif()
add_custom_target(debian-docs ALL DEPENDS ${manPages} ${changelog})

# A stripped program keeps the compiler's .comment section, which Debian's own packages
# (dh_strip) leave out; it is taken out after installing, wherever it is installed to.
function(lexmora_install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\")"
      COMPONENT ${component})
  endif()
endfunction()
lexmora_install_program(lexmora-cli cli)
set(templates ${CMAKE_BINARY_DIR}/bin/batchvorl_g.cfg ${CMAKE_BINARY_DIR}/bin/batchvorl_g_utf8.cfg)
install(FILES ${templates} DESTINATION ${CMAKE_INSTALL_DATADIR}/lexmora COMPONENT cli)
# Where an installed program looks for its templates before its own (SystemConfigFolder),
# named in the package's conffiles.
install(FILES ${templates} DESTINATION /etc/lexmora COMPONENT cli)
set(conffiles "")
foreach(template ${templates})
  get_filename_component(name ${template} NAME)
  string(APPEND conffiles "/etc/lexmora/${name}\n")
endforeach()
file(WRITE ${debianFolder}/conffiles "${conffiles}")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${debianFolder}/conffiles)
install(FILES ${debianSource}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexmora-cli COMPONENT cli)
# What lintian takes for misspellings but are the programs' own words (comments say which).
install(FILES ${debianSource}/lexmora-cli.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lexmora-cli COMPONENT cli)
if("${debianFolder}/lexmora-cli.1.gz" IN_LIST manPages)
  install(FILES ${debianFolder}/lexmora-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
endif()
set(CPACK_COMPONENTS_ALL cli)
if(LEXMORA_BUILD_GUI)
  lexmora_install_program(lexmora window)
  # In the desktop's menu: the desktop file names the icon, which the icon theme finds
  # drawn to scale (SVG) and as pictures for desktops that take none.
  install(FILES ${debianSource}/lexmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/app/icons/lexmora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
  foreach(size 48 256)
    install(FILES ${PROJECT_SOURCE_DIR}/app/icons/lexmora-${size}.png DESTINATION
            ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME lexmora.png COMPONENT window)
  endforeach()
  install(FILES ${debianSource}/lexmora.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME lexmora COMPONENT window)
  install(FILES ${debianSource}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexmora COMPONENT window)
  install(FILES ${debianFolder}/lexmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lexmora)
set(CPACK_PACKAGE_CONTACT "${LEXMORA_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_STRIP_FILES ON)
# The run time both programs link, as dpkg-shlibdeps names it for a build on Debian 12
# (written out, so that making the packages needs no dpkg-dev).
set(runTime "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME lexmora-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${runTime}, perl")
set(CPACK_COMPONENT_CLI_DESCRIPTION "${LEXMORA_CLI_SUMMARY}
lexmora-cli tags every text of a folder with TreeTagger, keeps the tagged
lists (token, tag, lemma) and recombines them into running text, with a
manifest of each run. It also shows the start of a text tagged, checks a
tagger installation and counts tags in tagged lists. It needs no display.
.
TreeTagger itself is not included: install it and name its tree-tagger program
with --tagger PATH or once with 'lexmora-cli settings set-tagger PATH'.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME lexmora)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
    "lexmora-cli (= ${PROJECT_VERSION}), libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), ${runTime}")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "Tags German text corpora with TreeTagger, in a window
lexmora is the window of lexmora-cli: choose a tagger, a folder of texts and a
target folder, preview the start of a text tagged, edit the table of tags that
the recombined running text keeps, and run. Settings and profiles are kept in
the user's own folder.
.
TreeTagger itself is not included.")
include(CPack)
