/*   PKB configuration is no longer supported.    */
/*   Your PKB configuration has been saved here as part  */
/*   of the process of converting cdb to tcf.    */
/* INPUT app.cdb */

#define CHIP_9579 1

/*  Include Header Files  */
#include <pkb_uart.h>

#ifdef __cplusplus
extern "C" {
#endif

extern far UART_Config uartConsole;
extern far UART_Handle hConsole;
extern UARTDMA_Handle uartDma0;
extern void pkbCfgInit();

#ifdef __cplusplus
}
#endif /* extern "C" */
