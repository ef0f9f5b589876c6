/*   PKB configuration is no longer supported.    */
/*   Your PKB configuration has been saved here as part  */
/*   of the process of converting cdb to tcf.    */
/* INPUT pkb_audio.cdb */

#define CHIP_9579 1

/*  Include Header Files  */
#include <pkb_adc.h>
#include <pkb_timer.h>
#include <pkb_mcbsp.h>
#include <pkb_edma.h>
#include <pkb_gpio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MCBSPCODEC_PORT 1
extern MCBSP_Config mcbspCodec;
extern EDMA_Config edmaRx;
extern EDMA_Config edmaTx;
extern EDMA_Config qdmaCopy;
extern MCBSP_Handle hMcbspCodec;
extern EDMA_Handle hEdmaRx;
extern EDMA_Handle hEdmaTx;
extern GPIO_Handle hGpio;
#define LED_PINS       GPIO_PIN0 | GPIO_PIN1
#define BUTTON_PINS    GPIO_PIN4

extern void pkbCfgInit();

#ifdef __cplusplus
}
#endif /* extern "C" */
