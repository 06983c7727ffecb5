;;; kalvo-mode.el --- Kalvo's .kvx sources and kalvo-lsp  -*- lexical-binding: t -*-

;; Version: 1.23
;; Package-Requires: ((emacs "27.1"))
;; Keywords: languages, fortran

;;; Commentary:

;; A .kvx source is fixed-form FORTRAN 77 that kalvo preprocesses: `kalvo-mode' is
;; `fortran-mode' (fixed form) that also shows the lines kalvo drops (beginning with *:)
;; and the marks where it splits a line (; and %).  `kalvo-syn-mode' is for the synonym
;; file kalvo.syn.  Both are attached to kalvo-lsp by eglot and by lsp-mode:
;;
;;   (add-to-list 'load-path "/usr/share/kalvo/editors/emacs")
;;   (require 'kalvo-mode)
;;   (add-hook 'kalvo-mode-hook #'eglot-ensure)      ; or #'lsp-deferred
;;   (add-hook 'kalvo-syn-mode-hook #'eglot-ensure)
;;
;; The server's settings are the options of the group `kalvo' (M-x customize-group RET
;; kalvo), sent when it starts and answered when it asks for them; with eglot, a project's
;; `eglot-workspace-configuration' (in .dir-locals.el) answers instead where it has the
;; section :kalvo.

;;; Code:

(require 'fortran)

(defgroup kalvo nil
  "Kalvo's .kvx sources and the language server kalvo-lsp."
  :group 'languages
  :prefix "kalvo-")

(defcustom kalvo-lsp-program '("kalvo-lsp")
  "The command that starts kalvo-lsp, and its arguments."
  :type '(repeat string))

(defcustom kalvo-lsp-synonyms nil
  "The synonym file, absolute or relative to the workspace folder.
nil: kalvo.syn in the source's folder or the nearest folder above it."
  :type '(choice (const :tag "kalvo.syn found as kalvo finds it" nil) string))

(defcustom kalvo-lsp-line-length nil
  "The column past which the compiler ignores statement text.
nil: the server's default (72); \"none\" switches the check off."
  :type '(choice (const :tag "default" nil) integer (const "none")))

(defcustom kalvo-lsp-baseline nil
  "The baseline, absolute or relative to the workspace folder.
Written by kalvo-check --write-baseline; the findings it records are not shown.
nil: the one .kalvo-checkrc names, if any."
  :type '(choice (const :tag "none" nil) string))

(defcustom kalvo-lsp-checks nil
  "kalvo-check's switches, such as (\"-Wall\" \"-Wno-unused-synonym\")."
  :type '(repeat string))

(defun kalvo-lsp-settings ()
  "The settings of kalvo-lsp: the object of the section kalvo.
An empty object where none is set."
  (or (append (and kalvo-lsp-synonyms (list :synonyms kalvo-lsp-synonyms))
              (and kalvo-lsp-line-length (list :lineLength kalvo-lsp-line-length))
              (and kalvo-lsp-checks (list :checks (vconcat kalvo-lsp-checks)))
              (and kalvo-lsp-baseline (list :baseline kalvo-lsp-baseline)))
      (make-hash-table :size 1)))

(defface kalvo-dropped-line-face '((t :inherit font-lock-preprocessor-face))
  "Face of a line that kalvo drops (beginning with *:).")

(defface kalvo-split-face '((t :inherit font-lock-builtin-face))
  "Face of a ; or % at which kalvo splits the line.")

;; Marks inside strings and comments keep their face: these do not override them.
(defconst kalvo-font-lock-keywords
  '(("^\\*:.*$" 0 'kalvo-dropped-line-face t)
    ("[;%]" 0 'kalvo-split-face)))

;;;###autoload
(define-derived-mode kalvo-mode fortran-mode "Kalvo"
  "Major mode for .kvx sources: fixed-form FORTRAN 77 with kalvo's marks.
A line beginning with *: is dropped by kalvo, a ; starts a new
statement line and a % breaks the line; both show in `kalvo-split-face'."
  (font-lock-add-keywords nil kalvo-font-lock-keywords 'append))

(defvar kalvo-syn-mode-font-lock-keywords
  '(("^\\*.*$" 0 font-lock-comment-face)
    ("^\\([^*\n]\\)\\(.*?\\)\\1\\(.*?\\)\\1"
     (2 font-lock-variable-name-face) (3 font-lock-string-face)))
  "Comment lines, and the target and synonym of each definition /target/synonym/.")

;;;###autoload
(define-derived-mode kalvo-syn-mode prog-mode "Kalvo-Syn"
  "Major mode for kalvo's synonym file: one definition /target/synonym/ a line.
The first character of a definition is its delimiter; lines
beginning with * are comments."
  (setq-local comment-start "*")
  (setq-local comment-end "")
  (setq-local comment-start-skip "^\\*+ *")
  (setq-local font-lock-defaults '(kalvo-syn-mode-font-lock-keywords t)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.kvx\\'" . kalvo-mode))
;;;###autoload
(add-to-list 'auto-mode-alist '("/kalvo\\.syn\\'" . kalvo-syn-mode))

;; eglot: one server for both modes in a project, with the settings above at its start.
(with-eval-after-load 'eglot
  (defvar eglot-server-programs)
  (add-to-list 'eglot-server-programs
               `(((kalvo-mode :language-id "kvx") (kalvo-syn-mode :language-id "kalvosyn"))
                 . ,(lambda (&optional _interactive)
                      (append kalvo-lsp-program
                              (list :initializationOptions
                                    (lambda (_server) (list :kalvo (kalvo-lsp-settings)))))))))

;; lsp-mode: the same server and settings; workspace/configuration is answered from them.
(declare-function lsp-register-client "lsp-mode")
(declare-function make-lsp-client "lsp-mode")
(declare-function lsp-stdio-connection "lsp-mode")
(declare-function lsp-activate-on "lsp-mode")
(declare-function lsp-register-custom-settings "lsp-mode")
(with-eval-after-load 'lsp-mode
  (defvar lsp-language-id-configuration)
  (add-to-list 'lsp-language-id-configuration '(kalvo-mode . "kvx"))
  (add-to-list 'lsp-language-id-configuration '(kalvo-syn-mode . "kalvosyn"))
  (lsp-register-custom-settings
   '(("kalvo.synonyms" kalvo-lsp-synonyms)
     ("kalvo.lineLength" kalvo-lsp-line-length)
     ("kalvo.checks" (lambda () (vconcat kalvo-lsp-checks)))
     ("kalvo.baseline" kalvo-lsp-baseline)))
  (lsp-register-client
   (make-lsp-client
    :new-connection (lsp-stdio-connection (lambda () kalvo-lsp-program))
    :activation-fn (lsp-activate-on "kvx" "kalvosyn")
    :server-id 'kalvo-lsp
    :initialization-options (lambda () (list :kalvo (kalvo-lsp-settings))))))

(provide 'kalvo-mode)

;;; kalvo-mode.el ends here
