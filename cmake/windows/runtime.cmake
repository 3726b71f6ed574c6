# What a Windows build needs beside its executables to start: the Qt libraries, the plugins the
# editor loads (the Windows and offscreen platforms, JPEG, the Windows styles) and the MinGW
# runtime. They are copied beside the editor and beside the tests at build time, so that both
# start without a PATH, and installed into the program folder (and so into the zip).

set(editor_qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets)
set(editor_qt_plugins
    platforms Qt6::QWindowsIntegrationPlugin
    imageformats Qt6::QJpegPlugin
    styles Qt6::QWindowsVistaStylePlugin)
# The tests run their windows offscreen, and link Qt's test library.
set(editor_qt_test_plugins platforms Qt6::QOffscreenIntegrationPlugin)
set(editor_qt_test_libraries Qt6::Test)

# The compiler's own runtime libraries, wherever this MinGW installation keeps them.
set(editor_mingw_runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW runtime library ${dll} was not found (asked ${CMAKE_CXX_COMPILER})")
    endif()
    list(APPEND editor_mingw_runtime "${found}")
endforeach()

# editor_windows_runtime(<folder>...): a target built with everything that copies the runtime into
# each folder (only what changed), so that the editor and the tests start from the build tree.
function(editor_windows_runtime)
    set(commands)
    foreach(folder IN LISTS ARGN)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
        foreach(library IN LISTS editor_qt_libraries editor_qt_test_libraries)
            list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${library}> ${folder})
        endforeach()
        foreach(dll IN LISTS editor_mingw_runtime)
            list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${folder})
        endforeach()
        set(plugins ${editor_qt_plugins} ${editor_qt_test_plugins})
        while(plugins)
            list(POP_FRONT plugins kind plugin)
            list(APPEND commands
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/${kind}
                COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${folder}/${kind})
        endwhile()
    endforeach()
    add_custom_target(editor_windows_runtime ALL ${commands}
        COMMENT "Copying the Qt and MinGW runtime beside the executables" VERBATIM)
endfunction()

# The installed program folder (and so the zip): the same files beside the executables, without
# the platform that only the tests use.
function(editor_install_windows_runtime)
    foreach(library IN LISTS editor_qt_libraries)
        install(FILES $<TARGET_FILE:${library}> DESTINATION .)
    endforeach()
    install(FILES ${editor_mingw_runtime} DESTINATION .)
    set(plugins ${editor_qt_plugins})
    set(installed)
    while(plugins)
        list(POP_FRONT plugins kind plugin)
        install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${kind})
        list(APPEND installed "${kind}/$<TARGET_FILE_NAME:${plugin}>")
    endwhile()
    # The libraries come with their debug information (MinGW's C++ runtime is 24 MB with it, 2
    # without); the installed copies lose it, the build tree's keep it.
    foreach(library IN LISTS editor_qt_libraries)
        list(APPEND installed "$<TARGET_FILE_NAME:${library}>")
    endforeach()
    foreach(dll IN LISTS editor_mingw_runtime)
        get_filename_component(name "${dll}" NAME)
        list(APPEND installed "${name}")
    endforeach()
    foreach(file IN LISTS installed)
        install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
endfunction()

# A word for the player in the program folder: where to unzip, what the files are, where the
# backups go, how to undo. Written for Windows' Notepad, which reads a file without a byte
# order mark in the system's code page and older ones join lines without CR: UTF-8 with its
# mark, CR LF. Made from the plain text at configure time, so the repository keeps one form.
function(editor_install_windows_readme zip_name)
    set(source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/使用说明.txt")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    file(READ "${source}" text)
    set(EDITOR_ZIP_NAME "${zip_name}")
    string(CONFIGURE "${text}" text @ONLY)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 bom)
    set(made "${CMAKE_BINARY_DIR}/使用说明.txt")
    file(WRITE "${made}" "${bom}${text}")
    install(FILES "${made}" DESTINATION .)
endfunction()
