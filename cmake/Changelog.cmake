# Reads CHANGELOG.md, the one record of the releases, and writes it in the
# forms that the packages carry. A release there is a heading
# "## VERSION - YYYY-MM-DD" and items "- text" whose further lines are
# indented by two spaces; anything before the first heading is ignored.
#
# The text is handled as whole strings, never as CMake lists, so that a
# semicolon or a bracket in an item stays what it is.

# varnel_changelog_releases(FILE OUT_VERSIONS OUT_DATES OUT_BODIES)
# The releases in the order of the file: versions, dates and item texts,
# three lists of the same length (the bodies escaped for list use).
function(varnel_changelog_releases file out_versions out_dates out_bodies)
  file(READ ${file} text)
  set(heading "## ([0-9][0-9.]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\n")
  set(versions)
  set(dates)
  set(bodies)
  string(FIND "${text}" "\n## " start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${file}: no release heading")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 rest)
  while(NOT rest STREQUAL "")
    if(NOT rest MATCHES "^${heading}")
      string(REGEX MATCH "^[^\n]*" line "${rest}")
      message(FATAL_ERROR "${file}: \"${line}\" is not a heading \"## VERSION - YYYY-MM-DD\"")
    endif()
    set(version ${CMAKE_MATCH_1})
    list(APPEND versions ${version})
    list(APPEND dates ${CMAKE_MATCH_2})
    string(LENGTH "${CMAKE_MATCH_0}" skip)
    string(SUBSTRING "${rest}" ${skip} -1 rest)
    string(FIND "${rest}" "\n## " next)
    if(next EQUAL -1)
      set(body "${rest}")
      set(rest "")
    else()
      math(EXPR after "${next} + 1")
      string(SUBSTRING "${rest}" 0 ${after} body)
      string(SUBSTRING "${rest}" ${after} -1 rest)
    endif()
    string(STRIP "${body}" body)
    if(NOT body MATCHES "^- ")
      message(FATAL_ERROR "${file}: the release ${version} has no items \"- text\"")
    endif()
    # Kept apart from the list's own separators.
    string(REPLACE ";" "<semicolon>" body "${body}")
    string(REPLACE "[" "<open>" body "${body}")
    string(REPLACE "]" "<close>" body "${body}")
    list(APPEND bodies "${body}")
  endwhile()
  set(${out_versions} "${versions}" PARENT_SCOPE)
  set(${out_dates} "${dates}" PARENT_SCOPE)
  set(${out_bodies} "${bodies}" PARENT_SCOPE)
endfunction()

function(_varnel_changelog_unescape var)
  set(body "${${var}}")
  string(REPLACE "<semicolon>" ";" body "${body}")
  string(REPLACE "<open>" "[" body "${body}")
  string(REPLACE "<close>" "]" body "${body}")
  set(${var} "${body}" PARENT_SCOPE)
endfunction()

# "Tue, 15 Dec 2026 00:00:00 +0000" for "2026-12-15": the date form of a
# Debian changelog, at midnight UTC.
function(_varnel_rfc2822_date date out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${date}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # The day of the week by Sakamoto's method (0 = Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# varnel_release_date(FILE VERSION OUT): the date of VERSION's release.
function(varnel_release_date file version out)
  varnel_changelog_releases(${file} versions dates bodies)
  list(FIND versions "${version}" index)
  if(index EQUAL -1)
    message(FATAL_ERROR "${file} has no entry for version ${version}: add \"## ${version} - YYYY-MM-DD\" with its items")
  endif()
  list(GET dates ${index} date)
  set(${out} ${date} PARENT_SCOPE)
endfunction()

# varnel_debian_changelog(FILE PACKAGE MAINTAINER OUT): the releases as a
# Debian changelog (each item a "*" line, lines as wrapped in FILE).
function(varnel_debian_changelog file package maintainer out)
  varnel_changelog_releases(${file} versions dates bodies)
  set(result "")
  list(LENGTH versions count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET versions ${i} version)
    list(GET dates ${i} date)
    list(GET bodies ${i} body)
    _varnel_changelog_unescape(body)
    _varnel_rfc2822_date(${date} when)
    # Item lines become "  * ", their further lines keep under the text;
    # Markdown's code marks mean nothing there.
    string(REPLACE "`" "" body "${body}")
    string(REGEX REPLACE "\n\n+" "\n" body "\n${body}")
    string(REPLACE "\n  " "\n    " body "${body}")
    string(REPLACE "\n- " "\n  * " body "${body}")
    string(SUBSTRING "${body}" 1 -1 body)
    if(NOT result STREQUAL "")
      string(APPEND result "\n")
    endif()
    string(APPEND result "${package} (${version}) stable; urgency=medium\n\n${body}\n\n -- ${maintainer}  ${when}\n")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# varnel_appstream_releases(FILE INDENT OUT): the <release> elements of an
# AppStream metainfo file, newest first, each with its items as a list.
function(varnel_appstream_releases file indent out)
  varnel_changelog_releases(${file} versions dates bodies)
  set(result "")
  list(LENGTH versions count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET versions ${i} version)
    list(GET dates ${i} date)
    list(GET bodies ${i} body)
    _varnel_changelog_unescape(body)
    string(REPLACE "&" "&amp;" body "${body}")
    string(REPLACE "<" "&lt;" body "${body}")
    string(REPLACE ">" "&gt;" body "${body}")
    # Markdown's code marks mean nothing there.
    string(REPLACE "`" "" body "${body}")
    # One <li> for each item, its lines joined.
    string(REGEX REPLACE "\n\n+" "\n" body "\n${body}")
    string(REPLACE "\n  " " " body "${body}")
    string(REGEX REPLACE "\n- ([^\n]*)" "\n${indent}      <li>\\1</li>" body "${body}")
    string(SUBSTRING "${body}" 1 -1 body)
    string(APPEND result
      "${indent}<release version=\"${version}\" date=\"${date}\">\n"
      "${indent}  <description>\n"
      "${indent}    <ul>\n"
      "${body}\n"
      "${indent}    </ul>\n"
      "${indent}  </description>\n"
      "${indent}</release>\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()
