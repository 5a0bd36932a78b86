; A second copy of the library code of scanme.asm under other names, so that twice.exe holds that code twice and the
; object-file scanner finds it at two places.
%define _Scaled _Copyscaled
%define _Scaledtwice _Copyscaledtwice
%include "scanme.asm"
