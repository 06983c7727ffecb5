" Vim with editors/vim on the runtime path, run by tests/editors/vim-test: the file types
" of the editor example and what their highlighting makes of its lines, one line each
" into the file named by $KALVO_TEST_OUT, compared with vim.expected.
filetype plugin indent on
syntax on
let s:out = []
function s:Name(line, column) abort
  return synIDattr(synID(a:line, a:column, 1), 'name')
endfunction

execute 'edit' fnameescape($KALVO_TEST_WORK . '/traps.kvx')
call add(s:out, 'traps.kvx filetype ' . &filetype)
call add(s:out, 'traps.kvx fixed form ' . b:fortran_fixed_source)
call add(s:out, 'comment line ' . s:Name(1, 1))
call add(s:out, 'dropped line ' . s:Name(2, 1))
call add(s:out, 'the ; of A = 1; C = 2 ' . s:Name(7, 12))
call add(s:out, "the ; inside 'A;B' " . s:Name(10, 18))

execute 'edit' fnameescape($KALVO_TEST_WORK . '/kalvo.syn')
call add(s:out, 'kalvo.syn filetype ' . &filetype)
call add(s:out, 'comment line ' . s:Name(1, 1))
call add(s:out, 'target ' . s:Name(3, 2))
call add(s:out, 'synonym ' . s:Name(3, 7))
call add(s:out, 'comment leader ' . &comments)

call writefile(s:out, $KALVO_TEST_OUT)
qall!
