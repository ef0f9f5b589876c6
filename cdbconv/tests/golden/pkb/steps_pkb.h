/*   PKB configuration is no longer supported.    */
/*   Your PKB configuration has been saved here as part  */
/*   of the process of converting cdb to tcf.    */
/* INPUT app.cdb */

#define CHIP_6711 1

/*  Include Header Files  */

#ifdef __cplusplus
extern "C" {
#endif

[H prologue ALPHA]
[H prologue BETA]
[H inst a1]
[H inst b1]
extern ALPHA_Config a1;
extern BETA_Handle b1;
[H epilogue ALPHA]
[H epilogue BETA]
extern far void pkbCfgInit();

#ifdef __cplusplus
}
#endif /* extern "C" */
