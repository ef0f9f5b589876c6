/*   PKB configuration is no longer supported.    */
/*   Your PKB configuration has been saved here as part  */
/*   of the process of converting cdb to tcf.    */
/* INPUT pkb_audio.cdb */

/*  Include Header File  */
#include "pkb_audiocfg_pkb.h"

#error "Please read the comment below to finish updating your project"
/*
 * The following steps are required to use this file:
 *
 * 1.  Modify any source files that use these structures to
 *     `#include <pkb_audiocfg_pkb.h>`.  These structure definitions were
 *     previously contained in <pkb_audiocfg.h>.
 * 2.  Call `PKB_init()` and `pkbCfgInit()` from your application's main()
 *     function.  This is necessary to initialize PKB and the assorted
 *     PKB handles.  These functions were previously called by ORVANE internally.
 * 3.  Remove the #error line above.
 * 4.  Update your linker options to include the PKB library for the device
 *     that you are using. This library name was listed in the original
 *     generated pkb_audiocfg.cmd file (e.g., "-lpkb8678.lib").
 * 5.  If you are using the 36x or 33x, you will need to create an additional
 *     linker .cmd file that includes the generated pkb_audiocfg.cmd file
 *     and adds section placement for the '.pkbdata' section.
 *
 * See the Orvane Setup Guide for more information.
 */

#pragma CODE_SECTION(pkbCfgInit,".text:pkbCfgInit")
/* analog inputs: ADC sequencer settings */
/*  Config Structures */

/* MCBSP_Config mcbspCodec
 * comment                                                 stereo codec on port 1
 * handle name                                             hMcbspCodec
 * port number                                             0x1
 * Serial Port Control Register (SPCR)                     0x00010001
 * Receive Control Register (RCR)                          0x000000a0
 * Transmit Control Register (XCR)                         0x000000a0
 * Sample Rate Generator Register (SRGR)                   0x2013001f
 * Pin Control Register (PCR)                              0x00000a00
 * sample rate generator start delay                       544 cycles
 * open the port                                           0x1
 * configure the port                                      0x1
 */
MCBSP_Config mcbspCodec = {
    0x00010001,        /*  Serial Port Control Register (SPCR)  */
    0x000000a0,        /*  Receive Control Register (RCR)  */
    0x000000a0,        /*  Transmit Control Register (XCR)  */
    0x2013001f,        /*  Sample Rate Generator Register (SRGR)  */
    0x00000000,        /*  Multichannel Control Register (MCR)  */
    0x00000a00         /*  Pin Control Register (PCR)  */
};

/* EDMA_Config edmaRx
 * comment                                                 codec samples into the ping buffer
 * handle name                                             hEdmaRx
 * Options                                                 0x28380002
 * Source Address                                          MCBSP1_DRR
 * Transfer Count                                          0x00000100
 * Destination Address                                     rxPing
 * Index                                                   0x00000000
 * Element Count Reload and Link Address                   0x00000000
 * open the channel                                        0x1
 * channel                                                 EDMA_CHA_REVT1
 * configure the channel                                   0x1
 */
EDMA_Config edmaRx = {
    0x28380002,        /*  Options  */
    (Uint32)MCBSP1_DRR,        /*  Source Address  */
    0x00000100,        /*  Transfer Count  */
    (Uint32)rxPing,        /*  Destination Address  */
    0x00000000,        /*  Index  */
    0x00000000         /*  Element Count Reload and Link Address  */
};

/* EDMA_Config edmaTx
 * comment                                                 the pong buffer out to the codec
 * handle name                                             hEdmaTx
 * Options                                                 0x29100002
 * Source Address                                          txPong
 * Transfer Count                                          0x00000100
 * Destination Address                                     MCBSP1_DXR
 * Index                                                   0x00000000
 * Element Count Reload and Link Address                   0x00000000
 * open the channel                                        0x1
 * channel                                                 EDMA_CHA_XEVT1
 * configure the channel                                   0x1
 */
EDMA_Config edmaTx = {
    0x29100002,        /*  Options  */
    (Uint32)txPong,        /*  Source Address  */
    0x00000100,        /*  Transfer Count  */
    (Uint32)MCBSP1_DXR,        /*  Destination Address  */
    0x00000000,        /*  Index  */
    0x00000000         /*  Element Count Reload and Link Address  */
};

/* EDMA_Config qdmaCopy
 * comment                                                 copies a processed block
 * Options                                                 0x21200001
 * Transfer Count                                          0x00000100
 * start the request                                       0x1
 */
EDMA_Config qdmaCopy = {
    0x21200001,        /*  Options  */
    0x00000100         /*  Transfer Count  */
};

/*  Handles  */
MCBSP_Handle hMcbspCodec;
EDMA_Handle hEdmaRx;
EDMA_Handle hEdmaTx;
GPIO_Handle hGpio;

/*
 *  ======== pkbCfgInit() ========  
 */
void pkbCfgInit()
{
    EDMA_resetAll();
    /* mcbspCodec: stereo codec on port 1 */
    hMcbspCodec = MCBSP_open(MCBSP_PORT1, MCBSP_OPEN_RESET);
    hEdmaRx = EDMA_open(EDMA_CHA_REVT1, EDMA_OPEN_RESET);
    hEdmaTx = EDMA_open(EDMA_CHA_XEVT1, EDMA_OPEN_RESET);
    hGpio = GPIO_open(GPIO_DEV0, GPIO_OPEN_RESET);
    MCBSP_config(hMcbspCodec, &mcbspCodec);
    MCBSP_start(hMcbspCodec, MCBSP_XMIT_START | MCBSP_RCV_START | MCBSP_SRGR_START | MCBSP_SRGR_FRAMESYNC, 0x220);
    EDMA_config(hEdmaRx, &edmaRx);
    EDMA_enableChannel(hEdmaRx);
    EDMA_config(hEdmaTx, &edmaTx);
    EDMA_enableChannel(hEdmaTx);
    EDMA_qdmaConfig(&qdmaCopy);
    GPIO_pinEnable(hGpio, GPIO_PIN0 | GPIO_PIN1 | GPIO_PIN4);
    GPIO_pinDirection(hGpio, GPIO_PIN0 | GPIO_PIN1 | GPIO_PIN4, GPIO_PIN0 | GPIO_PIN1);
    EDMA_intEnable(8);
}
