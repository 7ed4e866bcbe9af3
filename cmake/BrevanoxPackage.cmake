# The package folder (build/package) holds everything the game reads at run
# time: the authored files of assets/ and config/, plus files made at build
# time (the font from Debian's fonts-noto-core, generated sounds and art).
set(BREVANOX_FONT_SOURCE /usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf
    CACHE FILEPATH "Noto Sans Arabic, copied into the package")
set(BREVANOX_FONT_BOLD_SOURCE /usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf
    CACHE FILEPATH "Noto Sans Arabic Bold, copied into the package")
# The battle view's signs: the veteran stars and the count label's times sign.
set(BREVANOX_SYMBOLS_FONT_SOURCE /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf
    CACHE FILEPATH "Noto Sans Symbols 2, copied into the package")
set(BREVANOX_LATIN_FONT_SOURCE /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
    CACHE FILEPATH "Noto Sans, copied into the package")

add_custom_target(package_assets ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets ${BREVANOX_ASSET_ROOT}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/config ${BREVANOX_ASSET_ROOT}/config
  COMMENT "Copying packaged files"
  VERBATIM)

if(BREVANOX_WITH_QT)
  if(NOT EXISTS ${BREVANOX_FONT_SOURCE})
    message(FATAL_ERROR "Noto Sans Arabic not found at ${BREVANOX_FONT_SOURCE}; run scripts/setup.sh")
  endif()
  set(_font ${BREVANOX_ASSET_ROOT}/assets/fonts/NotoSansArabic.ttf)
  set(_font_bold ${BREVANOX_ASSET_ROOT}/assets/fonts/NotoSansArabic-Bold.ttf)
  set(_font_symbols ${BREVANOX_ASSET_ROOT}/assets/fonts/NotoSansSymbols2.ttf)
  set(_font_latin ${BREVANOX_ASSET_ROOT}/assets/fonts/NotoSans.ttf)
  add_custom_command(OUTPUT ${_font} ${_font_bold} ${_font_symbols} ${_font_latin}
    COMMAND ${CMAKE_COMMAND} -E copy ${BREVANOX_FONT_SOURCE} ${_font}
    COMMAND ${CMAKE_COMMAND} -E copy ${BREVANOX_FONT_BOLD_SOURCE} ${_font_bold}
    COMMAND ${CMAKE_COMMAND} -E copy ${BREVANOX_SYMBOLS_FONT_SOURCE} ${_font_symbols}
    COMMAND ${CMAKE_COMMAND} -E copy ${BREVANOX_LATIN_FONT_SOURCE} ${_font_latin}
    DEPENDS ${BREVANOX_FONT_SOURCE} ${BREVANOX_FONT_BOLD_SOURCE} ${BREVANOX_SYMBOLS_FONT_SOURCE}
            ${BREVANOX_LATIN_FONT_SOURCE}
    COMMENT "Packaging the fonts" VERBATIM)
  add_custom_target(package_font ALL DEPENDS ${_font} ${_font_bold} ${_font_symbols} ${_font_latin})
  add_dependencies(package_assets package_font)
endif()
