# The Windows build. The window is a program of the Windows subsystem: it
# opens no console of its own. What the zip and the setup carry is gathered
# by scripts/windows-package.sh from the build.
if(TARGET halvernp)
    set_target_properties(halvernp PROPERTIES WIN32_EXECUTABLE ON)
endif()
