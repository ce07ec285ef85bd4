# Fails when a "verified through dd.mm.yyyy" day in the README is not the rate history's
# "# verified_through:" day, so that the README never promises rates the table does not have.
#   cmake -DCSV=<rate history csv> -DREADME=<README.md> -P CheckVerifiedThrough.cmake
file(STRINGS "${CSV}" line REGEX "^# verified_through:")
if(NOT line MATCHES "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
  message(FATAL_ERROR "${CSV}: no \"# verified_through: YYYY-MM-DD\" line")
endif()
set(day "${CMAKE_MATCH_3}.${CMAKE_MATCH_2}.${CMAKE_MATCH_1}")

file(READ "${README}" text)
set(date_pattern "[0-9][0-9]\\.[0-9][0-9]\\.[0-9][0-9][0-9][0-9]")
string(REGEX MATCHALL "verified through[ \n]+\\**${date_pattern}" mentions "${text}")
if(NOT mentions)
  message(FATAL_ERROR "${README}: no \"verified through ${day}\"")
endif()
foreach(mention IN LISTS mentions)
  string(REGEX MATCH "${date_pattern}" said "${mention}")
  if(NOT said STREQUAL day)
    message(FATAL_ERROR "${README} says \"verified through ${said}\", ${CSV} says ${day}")
  endif()
endforeach()
