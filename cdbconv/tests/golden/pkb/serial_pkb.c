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
/*  Config Structures */

/* UART_Config uartConsole
 * LCR                                                     0x0003
 * DLH                                                     0x0000
 */
UART_Config uartConsole = {
    0x0003,        /*  LCR  */
    0x1B,
    0x0000         /*  DLH  */
};

/*  Handles  */
UART_Handle hConsole;
UARTDMA_Handle uartDma0;

/*
 *  ======== pkbCfgInit() ========  
 */
void pkbCfgInit()
{
    hConsole = UART_open(UART_PORT2, UART_OPEN_RESET);
    UART_config(hConsole, &uartConsole);
}
