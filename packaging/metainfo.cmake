# What the software centres' metadata takes from the rest of the package.
#   METAINFO_RELEASES     a <release> per entry of packaging/changelog
#   METAINFO_MODALIASES   a <modalias> per vendor id of the udev rules
#   CHANGELOG_EPOCH       the newest entry's time, in seconds since 1970
# and the address the screenshots of docs/screenshots are published under.
set(TESSALINK_SCREENSHOTS_URL "https://tessalink.invalid/screenshots" CACHE STRING
    "Address where the pictures of docs/screenshots are published, for software centres")

function(xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(METAINFO_RELEASES "")
set(CHANGELOG_EPOCH "")
set(items "")
set(item "")
file(STRINGS changelog changelog_lines)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^tessalink \\(([^)]+)\\)")
    set(version ${CMAKE_MATCH_1})
    set(items "")
    set(item "")
  elseif(line MATCHES "^  \\* (.*)")
    if(item)
      xml_escape(item "${item}")
      string(APPEND items "          <li>${item}</li>\n")
    endif()
    set(item "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    +(.*)")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- .*>  (.*, ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) [0-9:]+ [-+][0-9]+)$")
    set(stamp "${CMAKE_MATCH_1}")
    list(FIND months ${CMAKE_MATCH_3} month)
    math(EXPR month "${month} + 1")
    set(day ${CMAKE_MATCH_2})
    string(LENGTH "${day}" day_length)
    if(day_length EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(item)
      xml_escape(item "${item}")
      string(APPEND items "          <li>${item}</li>\n")
    endif()
    string(APPEND METAINFO_RELEASES
        "    <release version=\"${version}\" date=\"${CMAKE_MATCH_4}-${month}-${day}\">\n"
        "      <description>\n        <ul>\n${items}        </ul>\n      </description>\n"
        "    </release>\n")
    if(NOT CHANGELOG_EPOCH)
      execute_process(COMMAND date -u -d "${stamp}" +%s OUTPUT_VARIABLE CHANGELOG_EPOCH
                      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_failed)
      if(date_failed)
        set(CHANGELOG_EPOCH "")
      endif()
    endif()
    set(item "")
  endif()
endforeach()
string(STRIP "${METAINFO_RELEASES}" METAINFO_RELEASES)
string(PREPEND METAINFO_RELEASES "    ")

# A USB interface's modalias as the kernel writes it: vendor, product,
# device release, device class triple, interface class triple and number;
# the boards are known by vendor and the download interface.
set(METAINFO_MODALIASES "")
foreach(vendor IN LISTS BOARD_VENDORS)
  string(TOUPPER ${vendor} vendor)
  string(APPEND METAINFO_MODALIASES "    <modalias>usb:v${vendor}p*d*dc*dsc*dp*icFFisc42ip03in*</modalias>\n")
endforeach()
string(STRIP "${METAINFO_MODALIASES}" METAINFO_MODALIASES)
string(PREPEND METAINFO_MODALIASES "    ")
