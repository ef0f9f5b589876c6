/* Java bridge (JCDB_): the plain C entry points of libjcdb.so for native
 * users. The rest of the library is the native methods of config.CDBFile
 * (Java_config_CDBFile_JCDB_1...), reached through the Java class. */
#ifndef ORV_JCDB_H
#define ORV_JCDB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Counted start: the first call starts the trace facility, the engine, the
 * generator layer, the loader (with the search path stored by
 * JCDB_initIDs) and the session layer. */
void JCDB_init(void);
/* Counted stop: the call that reaches 0 shuts those layers down and traces
 * (JC bit 1) the bytes still held by the library's allocator. */
void JCDB_exit(void);

#ifdef __cplusplus
}
#endif

#endif
