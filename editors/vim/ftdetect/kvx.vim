" Kalvo's sources and its synonym file, for Vim and Neovim.
autocmd BufNewFile,BufRead *.kvx setfiletype kvx
autocmd BufNewFile,BufRead kalvo.syn setfiletype kalvosyn
