# Manual pages made from the programs' own --help and --version at build time (help2man), so a
# page never says other than the program it documents. Every page is built into
# ${PROJECT_BINARY_DIR}/man/man1, where `man -l build/man/man1/lintor.1` shows it (or
# `MANPATH=build/man man lintor`), and `cmake --install` puts it into share/man/man1.
find_program(HELP2MAN help2man REQUIRED)
set(CLOTH_MAN_DIR ${PROJECT_BINARY_DIR}/man/man1)
set(CLOTH_MAN_SEE_ALSO ${CMAKE_CURRENT_LIST_DIR}/man_see_also.h2m)
add_custom_target(man-pages ALL)

# cloth_add_man_page(TARGET NAME-LINE): the page of the program TARGET builds, with NAME-LINE
# as what follows its name in the NAME section.
function(cloth_add_man_page target description)
  set(page ${CLOTH_MAN_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CLOTH_MAN_DIR}
    COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${description}
      --include=${CLOTH_MAN_SEE_ALSO} --output=${page} ./$<TARGET_FILE_NAME:${target}>
    # help2man runs the program through the shell unquoted: from its own folder, a build folder
    # whose path holds a space works too.
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    DEPENDS ${target} ${CLOTH_MAN_SEE_ALSO}
    COMMENT "Manual page ${target}.1 from ${target} --help"
    VERBATIM)
  add_custom_target(${target}-man-page DEPENDS ${page})
  add_dependencies(man-pages ${target}-man-page)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
