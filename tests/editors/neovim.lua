-- Neovim's built-in client on the editor example, as a user has it with editors/vim and
-- editors/nvim on the runtime path: the file type, kalvo-check's findings as diagnostics,
-- an edit that fixes one of them, hover and go to definition. Any difference ends Neovim
-- with status 1 and says what differed; run by tests/editors/neovim-test.
local lsp_binary = assert(os.getenv('KALVO_LSP_BINARY'), 'KALVO_LSP_BINARY is not set')
local check_binary = assert(os.getenv('KALVO_CHECK_BINARY'), 'KALVO_CHECK_BINARY is not set')
local work = assert(os.getenv('KALVO_TEST_WORK'), 'KALVO_TEST_WORK is not set')
-- Long enough for a loaded machine; the test ends as soon as the answer is there.
local timeout_ms = 20000

local failures = {}
local function fail(message)
  table.insert(failures, message)
end

local function expect_equal(what, expected, actual)
  if not vim.deep_equal(expected, actual) then
    fail(what .. ':\n  expected ' .. vim.inspect(expected) .. '\n  got      ' .. vim.inspect(actual))
  end
end

local function severity_name(severity)
  return severity == vim.diagnostic.severity.ERROR and 'error'
    or severity == vim.diagnostic.severity.WARN and 'warning'
    or tostring(severity)
end

local function by_place(a, b)
  if a.line ~= b.line then
    return a.line < b.line
  end
  if a.character ~= b.character then
    return a.character < b.character
  end
  return a.code < b.code
end

-- kalvo-check's report (with the options given) as one table a finding, by file (the
-- names as given) and in each by line, column and code.
local function check_findings(source, synonyms, options)
  local command = { check_binary }
  vim.list_extend(command, options or {})
  vim.list_extend(command, { '--synonyms', synonyms, source })
  local report = vim.fn.systemlist(command)
  if vim.v.shell_error ~= 0 and vim.v.shell_error ~= 1 then
    error('kalvo-check failed with status ' .. vim.v.shell_error .. ': ' .. table.concat(report, '\n'))
  end
  local findings = { [source] = {}, [synonyms] = {} }
  -- A note tells how to fix the finding above it; the server has no diagnostic for it.
  report = vim.tbl_filter(function(line) return not line:find(': note: ', 1, true) end, report)
  for _, line in ipairs(report) do
    local file, row, column, severity, message, check =
      line:match('^(.-):(%d+):(%d+): (%a+): (.*) %[%-W([%w-]+)%]$')
    if not file or not findings[file] then
      error('kalvo-check wrote a line that is no finding on the files: ' .. line)
    end
    -- The example is ASCII, so kalvo-check's byte columns are the editor's characters.
    table.insert(findings[file], {
      line = tonumber(row) - 1,
      character = tonumber(column) - 1,
      severity = severity,
      code = check,
      source = 'kalvo-check',
      message = message,
    })
  end
  table.sort(findings[source], by_place)
  table.sort(findings[synonyms], by_place)
  return findings
end

-- The buffer's diagnostics in the same form.
local function buffer_findings(bufnr)
  local findings = {}
  for _, diagnostic in ipairs(vim.diagnostic.get(bufnr)) do
    table.insert(findings, {
      line = diagnostic.lnum,
      character = diagnostic.col,
      severity = severity_name(diagnostic.severity),
      code = diagnostic.code,
      source = diagnostic.source,
      message = diagnostic.message,
    })
  end
  table.sort(findings, by_place)
  return findings
end

local function lines_of(bufnr)
  return vim.api.nvim_buf_get_lines(bufnr, 0, -1, true)
end

-- kalvo-check's report on texts of the example (lists of lines, such as the unsaved text
-- of its buffers), saved for it in a folder of their own.
local function check_texts(source_lines, synonym_lines, options)
  local folder = vim.fn.tempname()
  vim.fn.mkdir(folder, 'p')
  local source = folder .. '/traps.kvx'
  local synonyms = folder .. '/kalvo.syn'
  vim.fn.writefile(source_lines, source)
  vim.fn.writefile(synonym_lines, synonyms)
  local findings = check_findings(source, synonyms, options)
  vim.fn.delete(folder, 'rf')
  -- A message that names the synonym file names it as the server does: relative to the
  -- workspace folder (the example's), as kalvo-check run there would.
  for _, list in pairs(findings) do
    for _, finding in ipairs(list) do
      finding.message = finding.message:gsub(vim.pesc(synonyms), 'kalvo.syn')
    end
  end
  return findings[source], findings[synonyms]
end

-- Waits until the buffer's diagnostics are the expected ones, or the time is up.
local function expect_diagnostics(what, bufnr, expected)
  vim.wait(timeout_ms, function()
    return vim.deep_equal(expected, buffer_findings(bufnr))
  end, 20)
  expect_equal(what, expected, buffer_findings(bufnr))
end

local function buffer_clients(bufnr)
  if vim.lsp.get_clients then
    return vim.lsp.get_clients({ bufnr = bufnr })
  end
  return vim.tbl_values(vim.lsp.buf_get_clients(bufnr))
end

-- A request at the first occurrence of text in a line (0-based), answered synchronously.
local function request_at(bufnr, method, line, text)
  local character = assert(vim.api.nvim_buf_get_lines(bufnr, line, line + 1, true)[1]:find(text, 1, true)) - 1
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(bufnr) },
    position = { line = line, character = character },
  }
  local answers, err = vim.lsp.buf_request_sync(bufnr, method, params, timeout_ms)
  if not answers then
    fail(method .. ': no answer (' .. tostring(err) .. ')')
    return nil
  end
  for _, answer in pairs(answers) do
    if answer.err then
      fail(method .. ': error ' .. vim.inspect(answer.err))
      return nil
    end
    return answer.result
  end
  fail(method .. ': no client answered')
  return nil
end

-- The status kalvo-lsp ended with, once it has, and the messages it showed.
local server_status = nil
local shown = {}

-- The example opened through editors/vim and editors/nvim as a user has them.
local function open_example()
  -- An empty section kalvo, which Neovim would send as a JSON array unless told otherwise.
  require('kalvo').setup({
    cmd = { lsp_binary },
    settings = { kalvo = {} },
    client = {
      on_exit = function(code)
        server_status = code
      end,
      handlers = {
        ['window/showMessage'] = function(_, result)
          table.insert(shown, result)
        end,
      },
    },
  })
  vim.cmd('edit ' .. vim.fn.fnameescape(work .. '/traps.kvx'))
  local bufnr = vim.api.nvim_get_current_buf()

  expect_equal('file type', 'kvx', vim.bo[bufnr].filetype)
  expect_equal('fixed form', 1, vim.b[bufnr].fortran_fixed_source)
  expect_equal('syntax of a line that kalvo drops', 'kvxDropped',
    vim.fn.synIDattr(vim.fn.synID(2, 1, 1), 'name'))

  vim.wait(timeout_ms, function()
    return #buffer_clients(bufnr) > 0
  end, 20)
  local clients = buffer_clients(bufnr)
  expect_equal('clients attached', 1, #clients)
  if #clients ~= 1 then
    return nil
  end
  expect_equal('workspace folder', work, clients[1].config.root_dir)
  return bufnr
end

local function check_features(bufnr)
  local source = work .. '/traps.kvx'
  local synonyms = work .. '/kalvo.syn'
  -- The example shows three traps; the diagnostics are kalvo-check's findings exactly.
  local findings = check_findings(source, synonyms)[source]
  expect_equal('the checks kalvo-check finds in the example',
    { 'line-length', 'tab-continuation', 'split-in-string' },
    vim.tbl_map(function(f) return f.code end, findings))
  expect_diagnostics('diagnostics after opening', bufnr, findings)

  -- "J = 2;1 + 5": two blanks behind the ";" (kalvo drops one) keep the digit from
  -- standing right behind the tab. The unsaved text is checked; the others stay.
  local row = 8
  local column = assert(vim.api.nvim_buf_get_lines(bufnr, row, row + 1, true)[1]:find(';', 1, true))
  vim.api.nvim_buf_set_text(bufnr, row, column, row, column, { '  ' })
  local rest = vim.tbl_filter(function(f) return f.code ~= 'tab-continuation' end, findings)
  expect_diagnostics('diagnostics after the fix', bufnr, rest)

  -- Hover on a line: what kalvo writes for it, and on a target its definition.
  local hover = request_at(bufnr, 'textDocument/hover', 9, 'NPTS')
  local text = hover and hover.contents and (hover.contents.value or hover.contents) or ''
  if type(text) ~= 'string' then
    text = vim.inspect(text)
  end
  for _, part in ipairs({ "      PRINT *, 'A\n\tB', 10", '/NPTS/10/' }) do
    if not text:find(part, 1, true) then
      fail('hover on NPTS does not show ' .. vim.inspect(part) .. ':\n' .. text)
    end
  end

  -- A change of the settings: with the line length 132 the long statement fits.
  local client = buffer_clients(bufnr)[1]
  client.config.settings = { kalvo = { lineLength = 132 } }
  -- Neovim 0.11 made the client's functions methods.
  if vim.fn.has('nvim-0.11') == 1 then
    client:notify('workspace/didChangeConfiguration', { settings = client.config.settings })
  else
    client.notify('workspace/didChangeConfiguration', { settings = client.config.settings })
  end
  expect_diagnostics('diagnostics with the line length 132', bufnr,
    vim.tbl_filter(function(f) return f.code ~= 'line-length' end, rest))

  -- The synonym file, opened beside it: the same server, and its unsaved text counts. A
  -- longer synonym of NPTS passes the line length 132 in the line that uses it, and a
  -- second definition of NPTS never applies.
  vim.cmd('split ' .. vim.fn.fnameescape(synonyms))
  local synonym_buffer = vim.api.nvim_get_current_buf()
  expect_equal('file type of the synonym file', 'kalvosyn', vim.bo[synonym_buffer].filetype)
  vim.wait(timeout_ms, function()
    return #buffer_clients(synonym_buffer) > 0
  end, 20)
  expect_equal('the server of the synonym file', { client.id },
    vim.tbl_map(function(c) return c.id end, buffer_clients(synonym_buffer)))
  local long_npts = '/NPTS/' .. string.rep('9', 130) .. '/'
  vim.api.nvim_buf_set_lines(synonym_buffer, 2, 3, true, { long_npts })
  vim.api.nvim_buf_set_lines(synonym_buffer, -1, -1, true, { '/NPTS/20/' })
  local in_source, in_synonyms =
    check_texts(lines_of(bufnr), lines_of(synonym_buffer), { '--line-length=132' })
  expect_equal('the checks kalvo-check finds after the edits',
    { 'split-in-string', 'line-length', 'duplicate-target' },
    vim.list_extend(vim.tbl_map(function(f) return f.code end, in_source),
      vim.tbl_map(function(f) return f.code end, in_synonyms)))
  expect_diagnostics('diagnostics of the source after the synonym file changed', bufnr, in_source)
  expect_diagnostics('diagnostics of the synonym file', synonym_buffer, in_synonyms)
  local original = vim.fn.readfile(synonyms)
  vim.api.nvim_buf_set_lines(synonym_buffer, 0, -1, true, original)
  local as_it_was = vim.tbl_filter(function(f) return f.code ~= 'line-length' end, rest)
  expect_diagnostics('diagnostics of the source with the synonym file as it was', bufnr, as_it_was)
  vim.cmd('bwipeout! ' .. synonym_buffer)

  -- The synonym file changed on disk while it is not open, as a checkout does: Neovim 0.7
  -- tells no server of that, kalvo.lua's watcher does.
  local changed = vim.deepcopy(original)
  changed[3] = long_npts
  vim.fn.writefile(changed, synonyms)
  expect_diagnostics('diagnostics after the synonym file changed on disk', bufnr,
    (check_texts(lines_of(bufnr), changed, { '--line-length=132' })))
  vim.fn.writefile(original, synonyms)
  expect_diagnostics('diagnostics after the synonym file on disk is as it was', bufnr, as_it_was)

  -- Go to definition on the target: its line in the synonym file.
  local definition = request_at(bufnr, 'textDocument/definition', 9, 'NPTS')
  if definition and definition[1] then
    definition = definition[1]
  end
  if definition then
    expect_equal('definition of NPTS', {
      uri = vim.uri_from_fname(synonyms),
      line = 2,
    }, {
      uri = definition.uri or definition.targetUri,
      line = (definition.range or definition.targetSelectionRange).start.line,
    })
  end
end

local function run()
  local bufnr = open_example()
  if bufnr then
    check_features(bufnr)
  end
end

local ok, err = xpcall(run, debug.traceback)
if not ok then
  fail('the test stopped: ' .. tostring(err))
end
-- Neovim's shutdown and exit, after which the server ends with status 0.
for _, client in ipairs((vim.lsp.get_clients or vim.lsp.get_active_clients)()) do
  vim.lsp.stop_client(client.id)
end
vim.wait(timeout_ms, function()
  return server_status ~= nil
end, 20)
expect_equal('status of kalvo-lsp after Neovim stopped it', 0, server_status)
expect_equal('messages the server showed', {}, shown)
if #failures > 0 then
  io.stderr:write(table.concat(failures, '\n') .. '\n')
  vim.cmd('cquit 1')
end
io.stdout:write('Neovim ' .. tostring(vim.version().major) .. '.' .. tostring(vim.version().minor)
  .. ': file type, diagnostics, the fix, a setting, the synonym file in the editor and on disk, hover and definition as expected\n')
vim.cmd('qall!')
