-- The stock print of a handling unit: a number that depends only on its
-- (item, quantity) line pairs. Each pair is hashed as "item|quantity" (the
-- separator keeps (1, 23) apart from (12, 3)); the first 15 hex digits of
-- each digest are summed and the sum is kept within bigint.
CREATE OR REPLACE FUNCTION SP_CALCULATEHUSTOCKPRINT001(ihuid integer)
RETURNS bigint
LANGUAGE plpgsql
AS $$
DECLARE
    total numeric;
BEGIN
    SELECT coalesce(sum(('x' || substr(md5(coalesce(l.ITEMID::text, '') || '|' || coalesce(l.UNITQTY::text, '')), 1, 15))::bit(60)::bigint), 0)
      INTO total
      FROM HULINE l
     WHERE l.HUID = ihuid;
    RETURN (total % 9223372036854775807)::bigint;
END
$$;
