" A .kvx source is fixed-form FORTRAN 77 with kalvo's marks: FORTRAN's settings apply,
" with the fixed form set before they look at the file.
if exists('b:did_ftplugin')
  finish
endif
let b:fortran_fixed_source = 1
runtime! ftplugin/fortran.vim ftplugin/fortran_*.vim ftplugin/fortran/*.vim
