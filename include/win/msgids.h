// Every private window message of the workbench, with its one number.
//
// Windows of different libraries meet: a skinned control posts its notices to
// whatever window holds it, and a page receives the notices of its controls,
// its workers and its dialogs through one OnMessage. So no two messages may
// share a number, and every number is given here and nowhere else
// (platform/win/tests/msgids_test.cpp checks that they are all different).
// A message two libraries exchange has one entry; a library that needs a
// second name for it refers to the entry.
//
// The skinned controls' and the shell's messages keep their long-standing
// numbers (WM_USER + offset); messages that collided with them moved to the
// WM_APP range.
#pragma once

#include "win/types.h"

constexpr UINT WM_APP = 0x8000;

// ZELK_PRIVATE_MESSAGES(X) calls X(name, number) once per message.
// clang-format off
#define ZELK_PRIVATE_MESSAGES(X)                                                                              \
  /* skinned controls (zelkcontrols) to their parent */                                                      \
  X(WM_ZELK_NOTIFY, WM_USER + 0x01)            /* button up of ids 0x2100-0x23FF, pages and menu commands */ \
  X(WM_ZELK_BUTTON_UP, WM_USER + 0x02)         /* every button up; wParam = control id */                    \
  X(WM_ZELK_LINK_CLICK, WM_USER + 0x0A)        /* link control clicked */                                    \
  X(WM_ZELK_COMBO_SELCHANGE, WM_USER + 0x12)   /* the user picked a combo item */                            \
  X(WM_ZELK_COMBO_CLICK, WM_USER + 0x14)       /* every button down on a combo box */                        \
  X(WM_EDITLIST_EDIT_DONE, WM_USER + 0x64)     /* in-place edit of a list cell ended */                      \
  X(WM_EDITLIST_COMBO_DONE, WM_USER + 0x65)    /* in-place combo of a list cell chose */                     \
  X(WM_EDITLIST_COMBO_HIDE, WM_USER + 0x66)    /* in-place combo of a list cell hidden */                    \
  X(WM_ZELK_SKINBTN_PRESSED, WM_USER + 0x67)   /* sent; wParam, lParam = cursor x, y (screen) */             \
  X(WM_ZELK_CAPTION_BUTTON, WM_USER + 0xC8)    /* button up, caption button ids */                           \
  X(WM_COLOUR_PICKED, 0x0BD1)                  /* a colour picker to its parent: wParam id, lParam colour */ \
  /* the workbench shell */                                                                                  \
  X(WM_ZELK_TUNING_NOTICE, WM_USER + 0x15)      /* accepted by the main frame, no effect */                  \
  X(WM_ZELK_SHEET_RETEXT, WM_USER + 0x16)       /* the settings sheet: texts of the new language */          \
  X(WM_ZELK_MONITOR_REFRESH, WM_USER + 0x19)    /* re-register and refill the monitored codes */             \
  X(WM_ZELK_USER_CHANGED, WM_USER + 0x1A)       /* a login: close the pages, rebuild the tree */             \
  X(WM_ZELK_PAGE_ACTIVATE, WM_USER + 0x1E)      /* posted to a page's view when it becomes active */         \
  X(WM_ZELK_PAGE_DEACTIVATE, WM_USER + 0x1F)    /* ... when it stops being active */                         \
  X(WM_ZELK_SERVO_OFF, WM_USER + 0x20)          /* to the jog page: lParam 1 servo written */                \
  X(WM_ZELK_START_POLL, WM_USER + 0x34)         /* start the main frame's timers */                          \
  X(WM_ZELK_STOP_POLL, WM_USER + 0x35)          /* stop them (a tool takes the link) */                      \
  X(WM_ZELK_CLOSE_PROJECT_VIEWS, WM_USER + 0x36) /* sent before another project loads */                     \
  X(WM_ZELK_CLOSE_PAGE, WM_USER + 0x38)         /* to a page's view: close the page */                       \
  X(WM_ZELK_OPEN_DEFAULT_PAGE, WM_USER + 0x39)  /* to a page's view: open the default entry */               \
  X(WM_ZELK_LAYOUT_TOOLBARS, WM_USER + 0x3A)    /* re-lay the tool bars from the button table */             \
  X(WM_ZELK_MONITOR_CHANGED, WM_USER + 0xD2)    /* to a page: its monitor selection changed */               \
  X(WM_ZELK_OPEN_PAGE, WM_USER + 0x12C)         /* to a page's view: wParam = QString* name */               \
  X(WM_ZELK_FLOW_WORKER_DONE, WM_USER + 0x1F0)  /* the flow form's worker ended */                           \
  X(WM_ZELK_RELOAD_PROJECT, WM_USER + 0x1001)   /* load the catalogues and the recent project again */       \
  X(WM_ZELK_MENUS_REBUILT, 0xC0DE)              /* the menus were built again */                             \
  X(WM_ZELK_FLOW_PAGE_ACTION, WM_APP + 0x50)    /* the flow form's page action */                            \
  /* parameter grid, transfers and their wait dialogs */                                                     \
  X(WM_ZELK_ADD_CUSTOM_CODE, WM_USER + 0xCB)    /* lParam = the row's CFunCode */                            \
  X(WM_ZELK_DEL_CUSTOM_CODE, WM_USER + 0xCC)                                                                 \
  X(WM_ZELK_ADD_MONITOR_CODE, WM_USER + 0xCD)                                                                \
  X(WM_ZELK_RW_NOTIFY, WM_USER + 0xC9)          /* the transfer worker's notice */                           \
  X(WM_ZELK_TREE_SWITCH, WM_APP + 0x20)         /* the tree pane switch was clicked */                       \
  X(WM_ZELK_WAIT_PROGRESS, WM_APP + 0x21)       /* wParam 1, lParam percent */                               \
  X(WM_ZELK_WAIT_SHOW, WM_APP + 0x22)           /* wParam 1 show, 0 hide */                                  \
  X(WM_CONFIG_DONE, WM_APP + 0x01)              /* the link configuration dialog is done */                  \
  X(WM_SCAN_PROGRESS, WM_USER + 0x301)          /* the port search's progress */                             \
  X(WM_SCAN_DONE, WM_USER + 0x302)              /* the port search ended */                                  \
  /* oscilloscopes and wave views */                                                                         \
  X(WM_OSC_STOP, WM_APP + 0x58)                 /* lParam 0: the data timed out; 1: stop asked for */        \
  X(WM_OSC_PROGRESS, WM_APP + 0x59)             /* lParam: 64ths of a capture uploaded */                    \
  X(WM_OSC_FINISHED, WM_APP + 0x5A)             /* a capture is complete */                                  \
  X(WM_OSC_UPLOAD_PROGRESS, WM_APP + 0x5B)                                                                   \
  X(WM_BUS_SINK_FULL, WM_APP + 0x60)                                                                         \
  X(WM_BUS_AUTOSAVED, WM_APP + 0x61)                                                                         \
  X(WM_BUS_FRAMES_LOST, WM_APP + 0x62)          /* a gap in a module's frame numbers */                      \
  X(WM_FAULT_STATE_READ, WM_USER + 0x2E0)                                                                    \
  X(WM_GRAPH_YVIEW_CHANGED, 2024)                                                                            \
  X(WM_GRAPH_CURSOR_CLOSED, 2025)                                                                            \
  X(WM_CURSORDLG_NOTIFY, 2034)                                                                               \
  X(WM_GRAPH_SCROLL_UPDATE, 2035)                                                                            \
  /* cam tables */                                                                                           \
  X(WM_CAM_WRITE_PROGRESS, WM_APP + 0x10)       /* wParam = entry index */                                   \
  X(WM_CAM_STANDARD_END, WM_APP + 0x11)         /* wParam = end code */                                      \
  X(WM_CAM_READ_PROGRESS, WM_APP + 0x12)        /* wParam = entry index */                                   \
  X(WM_CAM_READ_END, WM_APP + 0x13)             /* wParam = 0 read, 1 failed */                              \
  X(WM_CAM_SPECIAL_END, WM_APP + 0x14)          /* wParam = end code */                                      \
  X(WM_CAM_CURVE_DRAGGED, WM_USER + 150)        /* wParam = kind */                                          \
  X(WM_CAM_FIELD_COMMIT, WM_USER + 165)         /* wParam = the field's id */                                \
  X(WM_CAM_GRID_MENU, WM_USER + 611)            /* wParam 1 add, 0 delete */                                 \
  /* flying saw */                                                                                           \
  X(WM_FLY_VALUE_COMMIT, WM_APP + 0x40)                                                                      \
  X(WM_FLY_CURVE_MENU, WM_APP + 0x41)                                                                        \
  X(WM_FLY_CUT_CHANGED, WM_APP + 0x42)                                                                       \
  X(WM_FLY_ORDER_CHANGED, WM_APP + 0x43)                                                                     \
  X(WM_FLY_MACHINE_CHANGED, WM_APP + 0x44)                                                                   \
  /* flow pages */                                                                                           \
  X(WM_ZELK_FLOW_ACTION, WM_APP + 0x25)                                                                      \
  X(WM_ZELK_FLOW_REPAINT, WM_APP + 0x26)                                                                     \
  /* fieldbus mapping */                                                                                     \
  X(WM_PDO_READ_ALL_DONE, WM_USER + 0x32)       /* to the page: the worker has gone through all drives */    \
  X(WM_PDO_PROGRESS, WM_APP + 0x23)             /* to the wait dialog: lParam = position */                  \
  X(WM_PDO_WAIT, WM_APP + 0x24)                 /* to the wait dialog: wParam 1 show, 0 hide */              \
  /* device home pages */                                                                                    \
  X(WM_DRIVEHOME_OPEN_PAGE, 10011)              /* sent; wParam points at a DriveHomePageRequest */          \
  X(WM_DRIVEHOME_MODULE_PAGE, 20011)            /* sent; wParam points at the tile's request */              \
  X(WM_DRIVEHOME_VALUES_READ, 6024)             /* posted: new values of the tile's codes */                 \
  X(WM_DRIVEHOME_BTN_RCLICK, WM_APP + 0x30)     /* wParam: the button's tagBtnNotify */                      \
  X(WM_DRIVEHOME_BTN_CLICK, WM_APP + 0x31)      /* wParam: the button's tagBtnNotify */                      \
  X(WM_DRIVEHOME_EDIT_KILLFOCUS, WM_APP + 0x32) /* wParam: the edit's id */                                  \
  X(WM_DRIVEHOME_EDIT_SETFOCUS, WM_APP + 0x33)  /* wParam: the edit's id */                                  \
  X(WM_SKINBTN_CLICK, WM_APP + 0x38)            /* a Kelq tile's button: wParam = its id */                  \
  X(WM_KELQ_END_RENAME, WM_USER + 0xD4)                                                                      \
  X(WM_KELQ_VALUES, WM_USER + 0x2F3)                                                                         \
  X(WM_KELQ_COMMAND_DONE, WM_USER + 0x2F5)      /* to a tile: wParam outcome, lParam command */              \
  X(WM_FAULTLOG_READ, WM_USER + 0x2F2)                                                                       \
  X(WM_RZ330_TRANSFER_DONE, WM_USER + 0x2F1)                                                                 \
  X(WM_NETMAP_PASS_DONE, WM_USER + 0x1A0)                                                                    \
  /* trial run and tuning */                                                                                 \
  X(WM_FASTDEBUG_OPER, WM_APP + 0x51)                                                                        \
  X(WM_WN_LOAD_DONE, WM_USER + 0x4D0)           /* the load worker (wParam: codes not read) */               \
  X(WM_GOTO_STEP, 0x907)                                                                                     \
  X(WM_STOP_SELFADAPT_STATE, 0x908)             /* sent, wParam 1: stop */                                   \
  X(WM_SHOW_ADJUST_DLG, 0x24AA)                                                                              \
  X(WM_STOP_2F28_TIMER, 0x24AB)                                                                              \
  X(WM_RECEIVE_JOG_DATA, 0x1BEB)                                                                             \
  X(WM_STOP_RECV_WRITE, 0x1BEC)                                                                              \
  X(WM_JOG_TRACK_EVENT, 0x1BED)                                                                              \
  X(WM_MONITOR_STOP, 0x1BEE)                                                                                 \
  X(WM_SHOW_FOUR_DATA, 0xD34)                                                                                \
  X(WM_SET_PROGRESS_POS, 0x46F)                 /* posted to the parent of an adjust edit */                 \
  X(WM_DELAY_READ, 0x1225)                      /* sent by a delay button 600 ms after a click */            \
  X(WM_JOG_EDIT_ENTER, 0xE71)                   /* sent, wParam: the accepted text */                        \
  X(WM_JOG_EDIT_WRITTEN, 0x469)                 /* posted: written */                                        \
  X(WM_MECHANISM_PROGRESS, WM_USER + 0x0C71)    /* wParam: position | maximum << 16 */                       \
  X(WM_MECHANISM_ABORTED, WM_USER + 0x0C72)                                                                  \
  X(WM_TQMECHANISM_PROGRESS, WM_USER + 0x0C73)  /* wParam: points collected */                               \
  X(WM_TQMECHANISM_STREAM_FAILED, WM_USER + 0x0C74)                                                          \
  X(WM_MECH_SHOW_CLASSIC, 0xC6C)                                                                             \
  X(WM_MECH_UPDATE_PROGRESS, 0xC6D)                                                                          \
  X(WM_MECH_RUN_TEST_ERROR, 0xC6E)                                                                           \
  X(WM_MECH_SHOW_OPEN_LOOP, 0xC6F)                                                                           \
  X(WM_MECH_SHOW_NEW_CLOSED, 0xC70)
// clang-format on

#define ZELK_DEFINE_PRIVATE_MESSAGE(name, number) constexpr UINT name = number;
ZELK_PRIVATE_MESSAGES(ZELK_DEFINE_PRIVATE_MESSAGE)
#undef ZELK_DEFINE_PRIVATE_MESSAGE
