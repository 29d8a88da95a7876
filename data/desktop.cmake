# The desktop's view of korvan: the menu entry (a module opened from the file manager starts the
# tracker in a window with it), the types of the formats shared-mime-info does not know, and the
# icon. The PNG sizes are rendered from the SVG and kept beside it, so that building needs no SVG
# renderer: rsvg-convert -w N -h N korvan.svg -o korvan-N.png for each size after a change.
install(FILES korvan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES korvan-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME korvan.xml)
install(FILES icons/korvan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size 16 32 48 64 128 256)
  install(FILES icons/korvan-${_size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME korvan.png)
endforeach()
