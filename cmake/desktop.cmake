# The window's icon: one SVG drawn into PNGs of the sizes icon themes want,
# at build time. The PNGs are installed into the icon theme and built into
# the program for its windows.
find_program(HALVERNP_RSVG_CONVERT rsvg-convert REQUIRED)
set(HALVERNP_ICON_SVG ${CMAKE_SOURCE_DIR}/data/${HALVERNP_APP_ID}.svg)
set(HALVERNP_ICON_SIZES 16 24 32 48 64 128 256)
set(HALVERNP_ICON_PNGS)
foreach(size ${HALVERNP_ICON_SIZES})
    set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
    set(png ${folder}/${HALVERNP_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${HALVERNP_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${HALVERNP_ICON_SVG}
        DEPENDS ${HALVERNP_ICON_SVG}
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND HALVERNP_ICON_PNGS ${png})
endforeach()
qt_add_resources(halvernp halvernp_icons PREFIX /icons BASE ${CMAKE_BINARY_DIR}/icons
                 FILES ${HALVERNP_ICON_PNGS})
