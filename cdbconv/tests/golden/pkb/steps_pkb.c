/*   PKB configuration is no longer supported.    */
/*   Your PKB configuration has been saved here as part  */
/*   of the process of converting cdb to tcf.    */
/* INPUT app.cdb */

/*  Include Header File  */
#include "appcfg_pkb.h"

#error "Please read the comment below to finish updating your project"
/*
 * The following steps are required to use this file:
 *
 * 1.  Modify any source files that use these structures to
 *     `#include <appcfg_pkb.h>`.  These structure definitions were
 *     previously contained in <appcfg.h>.
 * 2.  Call `PKB_init()` and `pkbCfgInit()` from your application's main()
 *     function.  This is necessary to initialize PKB and the assorted
 *     PKB handles.  These functions were previously called by ORVANE internally.
 * 3.  Remove the #error line above.
 * 4.  Update your linker options to include the PKB library for the device
 *     that you are using. This library name was listed in the original
 *     generated appcfg.cmd file (e.g., "-lpkb8678.lib").
 * 5.  If you are using the 36x or 33x, you will need to create an additional
 *     linker .cmd file that includes the generated appcfg.cmd file
 *     and adds section placement for the '.pkbdata' section.
 *
 * See the Orvane Setup Guide for more information.
 */

#pragma CODE_SECTION(pkbCfgInit,".text:pkbCfgInit")
[C prologue ALPHA]
[C prologue BETA]
[C inst a1]
[C inst b1]
/*  Config Structures */

/* ALPHA_Config a1
 */
ALPHA_Config a1 = {
    0x3
};

/*  Handles  */
BETA_Handle b1;
[C epilogue ALPHA]
[C epilogue BETA]

/*
 *  ======== pkbCfgInit() ========  
 */
void pkbCfgInit()
{
[fxn prologue ALPHA]
[fxn prologue BETA]
[pre a1]
    a1 = ALPHA_open();
    a2 = ALPHA_open();
[pre b1]
    ALPHA_config();
[post a1]
    ALPHA_config();
[post b1]
[fxn epilogue ALPHA]
[fxn epilogue BETA]
}
