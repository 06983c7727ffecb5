;;; emacs.el --- eglot and kalvo-mode against kalvo-lsp, in batch  -*- lexical-binding: t -*-

;; Run by tests/editors/emacs-test: opens examples/editor/traps.kvx in kalvo-mode, starts
;; eglot through the entry that kalvo-mode.el adds, waits until flymake shows
;; kalvo-check's findings, asks for hover and definition, shuts the server down and ends
;; Emacs with status 1 on any difference.

;;; Code:

(require 'cl-lib)
(require 'subr-x)
(require 'kalvo-mode)
(require 'eglot)

(defvar kalvo-test-failures nil)
(defvar kalvo-test-shown nil "The messages that the server showed.")

(cl-defmethod eglot-handle-notification :before
  (_server (_method (eql window/showMessage)) &key message &allow-other-keys)
  (push message kalvo-test-shown))
(defconst kalvo-test-timeout 20 "Seconds to wait for an answer on a loaded machine.")

(defun kalvo-test-fail (format-string &rest args)
  (push (apply #'format format-string args) kalvo-test-failures))

(defun kalvo-test-expect (what expected actual)
  (unless (equal expected actual)
    (kalvo-test-fail "%s:\n  expected %S\n  got      %S" what expected actual)))

(defun kalvo-test-wait (condition)
  "Waits until CONDITION gives non-nil, or the time is up; gives its value."
  (let ((end (+ (float-time) kalvo-test-timeout)) value)
    (while (and (not (setq value (funcall condition))) (< (float-time) end))
      (accept-process-output nil 0.05))
    value))

(defun kalvo-test-check-findings (check source synonyms)
  "kalvo-check's report on SOURCE as flymake shows it: (LINE COLUMN TYPE TEXT) each."
  (with-temp-buffer
    (let ((status (call-process check nil t nil "--synonyms" synonyms source)))
      (unless (memq status '(0 1))
        (error "kalvo-check failed with status %s: %s" status (buffer-string))))
    (mapcar (lambda (line)
              (unless (string-match
                       "^.*?:\\([0-9]+\\):\\([0-9]+\\): \\([a-z]+\\): \\(.*\\) \\[-W\\([a-z-]+\\)\\]$"
                       line)
                (error "kalvo-check wrote a line that is no finding: %s" line))
              ;; The example is ASCII: kalvo-check's byte columns are characters.
              (list (string-to-number (match-string 1 line))
                    (1- (string-to-number (match-string 2 line)))
                    (if (equal (match-string 3 line) "error") 'eglot-error 'eglot-warning)
                    (format "kalvo-check [%s]: %s" (match-string 5 line) (match-string 4 line))))
            ;; A note tells how to fix the finding above it; the server has no
            ;; diagnostic for it.
            (seq-remove (lambda (line) (string-match-p ": note: " line))
                        (split-string (buffer-string) "\n" t)))))

(defun kalvo-test-buffer-findings ()
  (sort (mapcar (lambda (d)
                  (let ((beg (flymake-diagnostic-beg d)))
                    (list (line-number-at-pos beg)
                          (save-excursion (goto-char beg) (current-column))
                          (flymake-diagnostic-type d)
                          (flymake-diagnostic-text d))))
                (flymake-diagnostics))
        (lambda (a b) (or (< (car a) (car b))
                          (and (= (car a) (car b)) (< (cadr a) (cadr b)))))))

(defun kalvo-test-position-of (line text)
  "The point at the first TEXT on LINE (from 1)."
  (goto-char (point-min))
  (forward-line (1- line))
  (search-forward text (line-end-position))
  (goto-char (match-beginning 0)))

(defun kalvo-test-run (lsp check work)
  (let* ((source (expand-file-name "traps.kvx" work))
         (synonyms (expand-file-name "kalvo.syn" work))
         (kalvo-lsp-program (list lsp))
         server)
    (find-file source)
    (kalvo-test-expect "major mode" 'kalvo-mode major-mode)
    (font-lock-ensure)
    (kalvo-test-expect "face of a line that kalvo drops" 'kalvo-dropped-line-face
                       (get-text-property (save-excursion (goto-char (point-min))
                                                          (forward-line 1) (point))
                                          'face))
    (setq server (apply #'eglot (append (eglot--guess-contact) nil)))
    (kalvo-test-wait (lambda () (eglot-current-server)))
    (setq server (eglot-current-server))
    (unless server (error "eglot did not connect to kalvo-lsp"))
    (kalvo-test-expect "server" "kalvo-lsp"
                       (plist-get (eglot--server-info server) :name))
    (let ((expected (kalvo-test-check-findings check source synonyms)))
      (kalvo-test-expect "the checks kalvo-check finds in the example"
                         '("line-length" "tab-continuation" "split-in-string")
                         (mapcar (lambda (f) (and (string-match "\\[\\(.*?\\)\\]" (nth 3 f))
                                                  (match-string 1 (nth 3 f))))
                                 expected))
      (kalvo-test-wait (lambda () (equal expected (kalvo-test-buffer-findings))))
      (kalvo-test-expect "flymake's diagnostics" expected (kalvo-test-buffer-findings))
      ;; A project's configuration, sent as eglot sends it: with the line length 132 the
      ;; long statement fits.
      (setq-local eglot-workspace-configuration '(:kalvo (:lineLength 132)))
      (eglot-signal-didChangeConfiguration server)
      (let ((fitting (cl-remove-if (lambda (f) (string-search "[line-length]" (nth 3 f)))
                                   expected)))
        (kalvo-test-wait (lambda () (equal fitting (kalvo-test-buffer-findings))))
        (kalvo-test-expect "diagnostics with the line length 132" fitting
                           (kalvo-test-buffer-findings))))
    ;; The synonym file, visited too: its own mode, managed by the same server.
    (with-current-buffer (find-file-noselect synonyms)
      (kalvo-test-expect "major mode of the synonym file" 'kalvo-syn-mode major-mode)
      (kalvo-test-wait (lambda () (eglot-current-server)))
      (kalvo-test-expect "the server of the synonym file" server (eglot-current-server))
      (kill-buffer))
    ;; Hover and definition on the target NPTS of line 10.
    (kalvo-test-position-of 10 "NPTS")
    (let* ((hover (jsonrpc-request server :textDocument/hover
                                   (eglot--TextDocumentPositionParams)))
           (text (plist-get (plist-get hover :contents) :value)))
      (dolist (part '("      PRINT *, 'A\n\tB', 10" "/NPTS/10/"))
        (unless (and text (string-search part text))
          (kalvo-test-fail "hover on NPTS does not show %S:\n%s" part text))))
    (let* ((answer (jsonrpc-request server :textDocument/definition
                                    (eglot--TextDocumentPositionParams)))
           (location (if (vectorp answer) (aref answer 0) answer)))
      (kalvo-test-expect "definition of NPTS"
                         (list synonyms 2)
                         (list (eglot--uri-to-path (plist-get location :uri))
                               (plist-get (plist-get (plist-get location :range) :start)
                                          :line))))
    ;; Shutdown and exit, as eglot sends them, after which the server ends with status 0
    ;; by itself (eglot-shutdown would kill it right behind the exit).
    (let ((process (jsonrpc--process server)))
      (setf (eglot--shutdown-requested server) t)
      (jsonrpc-request server :shutdown nil)
      (jsonrpc-notify server :exit nil)
      (kalvo-test-wait (lambda () (not (process-live-p process))))
      (kalvo-test-expect "status of kalvo-lsp after shutdown and exit" 0
                         (process-exit-status process)))
    (kalvo-test-expect "messages the server showed" nil kalvo-test-shown)))

(defun kalvo-test-lsp-mode (lsp)
  "lsp-mode, where it is installed: kalvo-lsp (LSP) is its client for both modes."
  (when (require 'lsp-mode nil t)
    (let ((client (gethash 'kalvo-lsp lsp-clients))
          (kalvo-lsp-program (list lsp)))
      (if (not client)
          (kalvo-test-fail "lsp-mode has no client kalvo-lsp")
        (dolist (mode '(kalvo-mode kalvo-syn-mode))
          (with-temp-buffer
            (funcall mode)
            (unless (funcall (lsp--client-activation-fn client) nil major-mode)
              (kalvo-test-fail "lsp-mode's kalvo-lsp is not for %s" mode))))
        (unless (funcall (plist-get (lsp--client-new-connection client) :test?))
          (kalvo-test-fail "lsp-mode does not find the command %S" kalvo-lsp-program))))))

(let ((args command-line-args-left))
  (setq command-line-args-left nil)
  (condition-case err
      (progn (apply #'kalvo-test-run args)
             (kalvo-test-lsp-mode (car args)))
    (error (kalvo-test-fail "the test stopped: %S" err)))
  (if kalvo-test-failures
      (progn (message "%s" (string-join (reverse kalvo-test-failures) "\n"))
             (kill-emacs 1))
    ;; Through "%s", so that the apostrophes stay as they are.
    (message "%s" (concat "Emacs " emacs-version ": eglot's diagnostics, a setting, the synonym"
                          " file, hover and definition as expected"
                          (if (featurep 'lsp-mode) ", and lsp-mode's client" "")))
    (kill-emacs 0)))

;;; emacs.el ends here
