/* Compiled as C so that the public headers stay valid C. */
#include "qn_dir.h"
#include "qn_error.h"
#include "qn_flags.h"
#include "qn_loglevel.h"
#include "qn_malloc.h"
#include "qn_path.h"
#include "qn_psi.h"
#include "qn_psi_keys.h"
#include "qn_strings.h"
#include "qn_sys_globals.h"
#include "qn_thread.h"

int qnsys_errno_from_c(void);

int qnsys_errno_from_c(void) { return qn_errno(); }
