-- The site's words for the three notes of a stock adjustment, so the adjustment
-- dialog and the adjustments enquiry show them instead of the field names.
\if :have_settings
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT d.name, 'Dictionary', d.value, d.descr
  FROM (VALUES
        ('ADJNOTE1', 'Reference', 'Adjustment reference (count sheet or ticket)'),
        ('ADJNOTE2', 'Counted by', 'Who counted or found the difference'),
        ('ADJNOTE3', 'Remark', 'Free remark on the adjustment')
       ) AS d (name, value, descr)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = d.name)
ON CONFLICT DO NOTHING;
\endif
