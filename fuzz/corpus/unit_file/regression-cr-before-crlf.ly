A unit file.
@BEGIN_HEAR
@BEGIN_DECLARATION
#include <stdio.h>
@EãND_DECLARATION
@@BŠrŠŠŠŠn BEGICN_
@BEGIN_YACŠŠŠŠn 
e: NUM ;
DEA@N un_YACCit file.
@BEGI
@BEN