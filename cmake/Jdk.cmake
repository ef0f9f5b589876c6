# The Java side the tool set builds and runs against: the JDK 17 (its JNI
# headers for the Java bridge and the script shell host, its virtual machine
# for their tests, the home that the staged installation's ynktools/jre
# links to) and Rhino, the script engine.
#   ORV_JDK_HOME          the JDK's home (cache: set it to choose another)
#   ORV_JNI_INCLUDE_DIRS  the JNI include folders under it
#   ORV_RHINO_JAR         Rhino's js.jar (cache): config.jar is compiled
#                         against it, Quarn and the installation link to it
# Another JDK may be installed beside it: only a 17 is taken.

set(ORV_JDK_HOME "" CACHE PATH "Home of the JDK 17 (JNI headers, libjvm.so, ynktools/jre); empty: looked for")

# The home of a JDK 17 with its virtual machine library, or "".
function(_orv_find_jdk17 out)
  set(found "")
  file(GLOB candidates LIST_DIRECTORIES true /usr/lib/jvm/java-17-openjdk-* /usr/lib/jvm/*17*)
  foreach(home $ENV{JAVA_HOME} ${candidates})
    if(EXISTS "${home}/release" AND EXISTS "${home}/lib/server/libjvm.so")
      file(STRINGS "${home}/release" version REGEX "^JAVA_VERSION=\"17[.\"]")
      if(version)
        set(found "${home}")
        break()
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(NOT ORV_JDK_HOME)
  _orv_find_jdk17(ORV_JDK_HOME)
endif()
if(NOT ORV_JDK_HOME OR NOT EXISTS "${ORV_JDK_HOME}/include/jni.h")
  message(FATAL_ERROR "No JDK 17 found: install openjdk-17-jdk-headless (scripts/setup does), or set ORV_JDK_HOME")
endif()
set(ORV_JNI_INCLUDE_DIRS ${ORV_JDK_HOME}/include ${ORV_JDK_HOME}/include/linux)

set(ORV_RHINO_JAR /usr/share/java/js.jar CACHE FILEPATH "Rhino's jar (the script engine)")
if(NOT EXISTS ${ORV_RHINO_JAR})
  message(FATAL_ERROR "Rhino not found at ${ORV_RHINO_JAR}: install librhino-java (scripts/setup does)")
endif()
